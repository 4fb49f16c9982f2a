// Kept apart from everything else, as x_keys.cpp is: Xlib's macros clash
// with C++ headers.
#include <X11/Xlib.h>

namespace testsupport {

// Sends the window what a window manager sends when the user clicks the
// close button of its title bar (WM_DELETE_WINDOW in a WM_PROTOCOLS
// message), from a connection of the tests' own. Returns once the server
// has it; the program reads it from its message loop.
bool askToCloseThroughServer(unsigned long window) {
  static Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr || window == 0) return false;
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const Status sent = XSendEvent(display, window, False, NoEventMask, &event);
  XSync(display, False);
  return sent != 0;
}

}  // namespace testsupport
