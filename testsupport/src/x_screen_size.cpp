// Kept apart from everything else, as x_keys.cpp is: Xlib's macros clash
// with C++ headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/screen_size.h"
#include "testsupport/window_manager.h"

namespace testsupport {
namespace {

// Reads and changes the size of the X screen through RandR, over one connection that is opened on
// first use and shared by the functions here. A change finds or makes a mode of the wanted size,
// sets it on the first output and CRTC, and resizes the screen around it in an order that depends
// on the direction. It then reads the size back from the server and, when a window manager runs,
// waits for its work area to follow.
Display* screenConnection() {
  static Display* const display = XOpenDisplay(nullptr);
  return display;
}

// What a screen of 96 dots per inch measures, in millimetres.
int millimetres(int pixels) { return pixels * 254 / 960; }

// The mode of that size, made and given to the output when it has none.
RRMode modeOfSize(Display* display, XRRScreenResources* resources, RROutput output, int width, int height) {
  // Searches the screen's whole list by size alone; the first match wins, whatever its refresh
  // rate.
  for (int i = 0; i < resources->nmode; ++i)
    if (resources->modes[i].width == static_cast<unsigned int>(width) &&
        resources->modes[i].height == static_cast<unsigned int>(height))
      return resources->modes[i].id;
  std::string name = std::to_string(width) + "x" + std::to_string(height);
  XRRModeInfo info;
  std::memset(&info, 0, sizeof info);
  info.width = static_cast<unsigned int>(width);
  info.height = static_cast<unsigned int>(height);
  info.hTotal = info.width;
  info.vTotal = info.height;
  // There is no blanking, so the totals equal the visible size and the clock gives 60 frames a
  // second: 1920x1080 needs 124,416,000. The unsigned long factor comes first so that the product
  // is computed in that type.
  info.dotClock = 60ul * info.hTotal * info.vTotal;
  // Points into the local string, which has to live until XRRCreateMode has returned.
  info.name = name.data();
  info.nameLength = static_cast<unsigned int>(name.size());
  const RRMode mode = XRRCreateMode(display, DefaultRootWindow(display), &info);
  XRRAddOutputMode(display, output, mode);
  return mode;
}

// The first four values of the property are the first desktop's x, y, width and height; the result
// is empty when it is not set. Xlib hands out 32-bit items as longs, whatever the size of a long.
std::vector<long> workArea(Display* display) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, DefaultRootWindow(display), XInternAtom(display, "_NET_WORKAREA", False), 0,
                         4, False, XA_CARDINAL, &type, &format, &count, &remaining, &data) == Success &&
      format == 32 && data != nullptr)
    values.assign(reinterpret_cast<long*>(data), reinterpret_cast<long*>(data) + count);
  if (data != nullptr) XFree(data);
  return values;
}

}  // namespace

bool screenSize(int& width, int& height) {
  Display* const display = screenConnection();
  if (display == nullptr) return false;
  XWindowAttributes root;
  if (XGetWindowAttributes(display, DefaultRootWindow(display), &root) == 0) return false;
  width = root.width;
  height = root.height;
  return true;
}

bool setScreenSize(int width, int height) {
  Display* const display = screenConnection();
  int before = 0, beforeHeight = 0;
  if (display == nullptr || !screenSize(before, beforeHeight)) return false;
  const Window root = DefaultRootWindow(display);
  XRRScreenResources* const resources = XRRGetScreenResources(display, root);
  if (resources == nullptr || resources->noutput < 1 || resources->ncrtc < 1) {
    if (resources != nullptr) XRRFreeScreenResources(resources);
    return false;
  }
  RROutput output = resources->outputs[0];
  const RRMode mode = modeOfSize(display, resources, output, width, height);
  // From 1024x768 to 1920x1080 the area rises from 786,432 to 2,073,600, so the screen is enlarged
  // before the CRTC takes the mode; on the way back the CRTC changes first.
  const bool grows = width * height > before * beforeHeight;
  // The screen holds the output's mode at every step.
  if (grows) XRRSetScreenSize(display, root, width, height, millimetres(width), millimetres(height));
  const Status set = XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, mode,
                                      RR_Rotate_0, &output, 1);
  if (!grows) XRRSetScreenSize(display, root, width, height, millimetres(width), millimetres(height));
  XRRFreeScreenResources(resources);
  XSync(display, False);
  int now = 0, nowHeight = 0;
  if (set != RRSetConfigSuccess || !screenSize(now, nowHeight) || now != width || nowHeight != height)
    return false;
  if (!WindowManagerScope::runs()) {
    // With no window manager to update it, a work area left on the root would still describe an
    // earlier size.
    XDeleteProperty(display, root, XInternAtom(display, "_NET_WORKAREA", False));
    XSync(display, False);
    return true;
  }
  for (int tries = 0; tries < 500; ++tries) {
    const auto area = workArea(display);
    // Polls for at least five seconds before giving up. After shrinking from 1920 to 1024, an old
    // width of 1920 is too large to pass; after growing from 800 to 1920, an old width of 800
    // fails against 960.
    if (area.size() == 4 && area[2] <= width && area[3] <= height && area[2] > width / 2) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace testsupport
