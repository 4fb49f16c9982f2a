// Kept apart from everything else, as x_keys.cpp is: Xlib's macros clash
// with C++ headers.
#include "x_root_watch.h"

#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace testsupport {
namespace {

// Records what happens to the root window's children over an X connection of its own. The
// constructor selects substructure events on the root; from then on they queue on that connection
// until events() drains them, turns the kinds it knows into RootEvents and adds them to a growing
// history. Without a display the history stays empty and root() is 0. sameClient() works from the
// IDs alone.
Display* displayOf(void* display) { return static_cast<Display*>(display); }

}  // namespace

RootWatch::RootWatch() {
  Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr) return;
  display_ = display;
  root_ = DefaultRootWindow(display);
  XSelectInput(display, root_, SubstructureNotifyMask);
  // The selection may wait in Xlib's buffer until this sync; after it, the server reports what
  // other clients do next.
  XSync(display, False);
}

RootWatch::~RootWatch() {
  if (display_ != nullptr) XCloseDisplay(displayOf(display_));
}

std::vector<RootEvent> RootWatch::events() {
  Display* const display = displayOf(display_);
  if (display == nullptr) return events_;
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    RootEvent told{};
    switch (event.type) {
      case CreateNotify: {
        const auto& e = event.xcreatewindow;
        XWindowAttributes attributes;
        // CreateNotify does not carry the window's class, so the server is asked for it.
        const bool inputOnly =
            XGetWindowAttributes(display, e.window, &attributes) != 0 && attributes.c_class == InputOnly;
        told = {RootEvent::Kind::made,    e.window, 0, e.x, e.y, e.width, e.height,
                e.override_redirect != 0, inputOnly};
        break;
      }
      case ConfigureNotify: {
        const auto& e = event.xconfigure;
        if (e.event != root_) continue;
        told = {RootEvent::Kind::configured, e.window, 0, e.x, e.y, e.width, e.height};
        break;
      }
      case MapNotify:
        if (event.xmap.event != root_) continue;
        told = {RootEvent::Kind::mapped, event.xmap.window};
        break;
      case UnmapNotify:
        if (event.xunmap.event != root_) continue;
        told = {RootEvent::Kind::unmapped, event.xunmap.window};
        break;
      case ReparentNotify:
        told = {RootEvent::Kind::reparented, event.xreparent.window, event.xreparent.parent};
        break;
      case DestroyNotify:
        if (event.xdestroywindow.event != root_) continue;
        told = {RootEvent::Kind::destroyed, event.xdestroywindow.window};
        break;
      default:
        continue;
    }
    events_.push_back(told);
  }
  // A copy of the whole history: a later call repeats the earlier events before the new ones.
  return events_;
}

bool RootWatch::sameClient(unsigned long a, unsigned long b) const {
  // The server gives every client the same mask for the part of its IDs it
  // chooses itself.
  static const unsigned long clientPart = [] {
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    const unsigned long mask =
        xcb_connection_has_error(connection) == 0 ? xcb_get_setup(connection)->resource_id_mask : 0;
    xcb_disconnect(connection);
    return ~mask;
  }();
  // With a mask of 0x1fffff, 0x400003 and 0x400010 both leave 0x400000 and match, while 0x600001
  // leaves 0x600000. A failed connection gives a mask of 0, so clientPart is ~0 and the answer is
  // false.
  return clientPart != ~0UL && (a & clientPart) == (b & clientPart);
}

}  // namespace testsupport
