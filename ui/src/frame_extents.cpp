// Reaches into JUCE's own X connection. JUCE's internal header needs the
// module's headers, and Xlib's, before it.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>
// clang-format on

#include "frame_extents.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "x_properties.h"

namespace ui {
namespace {

// A window manager answers at once; one that does not is not waited for.
constexpr juce::uint32 answerWithinMs = 1000;
// Wider than any frame on a screen.
constexpr unsigned long largestSide = 1000;

// Asks the window manager for the frame extents of the window; false when
// none runs, or it does not take the request.
bool requestFrameExtents(::Display* display, ::Window window) {
  const juce::XWindowSystemUtilities::ScopedXLock lock;
  const ::Window root = DefaultRootWindow(display);
  if (!windowManagerRuns(display, root)) return false;
  const Atom request = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
  const auto supported = property(display, root, "_NET_SUPPORTED", XA_ATOM, 4096);
  if (std::find(supported.begin(), supported.end(), request) == supported.end()) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = request;
  event.xclient.format = 32;
  XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  XFlush(display);
  return true;
}

}  // namespace

juce::BorderSize<int> frameExtents(void* nativeWindow) {
  auto* windowing = juce::XWindowSystem::getInstanceWithoutCreating();
  ::Display* display = windowing != nullptr ? windowing->getDisplay() : nullptr;
  const auto window = static_cast<::Window>(reinterpret_cast<std::uintptr_t>(nativeWindow));
  if (display == nullptr || window == 0 || !requestFrameExtents(display, window)) return {};
  const auto until = juce::Time::getMillisecondCounter() + answerWithinMs;
  while (juce::Time::getMillisecondCounter() < until) {
    std::vector<unsigned long> sides;  // left, right, top, bottom
    {
      const juce::XWindowSystemUtilities::ScopedXLock lock;
      sides = property(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
    }
    if (sides.size() == 4) {
      if (std::any_of(sides.begin(), sides.end(), [](unsigned long side) { return side > largestSide; }))
        return {};
      return {static_cast<int>(sides[2]), static_cast<int>(sides[0]), static_cast<int>(sides[3]),
              static_cast<int>(sides[1])};
    }
    juce::Thread::sleep(2);
  }
  return {};
}

}  // namespace ui
