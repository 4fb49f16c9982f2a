// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
// clang-format on

#include "x_properties.h"

namespace ui {

// An absent property, another type or format and a failed request all give an empty result.
std::vector<unsigned long> property(::Display* display, ::Window window, const char* name, Atom type,
                                    long maxValues) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, maxValues, False, type,
                         &actualType, &format, &count, &remaining, &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    // Xlib returns 32-bit values as longs, 8 bytes each on 64-bit Linux.
    const auto* first = reinterpret_cast<const unsigned long*>(data);
    values.assign(first, first + count);
  }
  // Xlib may allocate data even when the type or format does not match.
  if (data != nullptr) XFree(data);
  return values;
}

bool windowManagerRuns(::Display* display, ::Window root) {
  const auto check = property(display, root, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1);
  // If the root holds 42, window 42 must hold 42 too; an empty or different answer means no
  // manager.
  return check.size() == 1 && check[0] != 0 &&
         property(display, check[0], "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1) == check;
}

}  // namespace ui
