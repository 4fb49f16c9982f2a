// Kept apart from everything else: Xlib's macros clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace testsupport {
namespace {

// The tests' own connection, on a server that fakes input (XTest), or null.
Display* inputConnection() {
  static Display* const display = [] {
    Display* opened = XOpenDisplay(nullptr);
    int unused = 0;
    if (opened != nullptr && !XTestQueryExtension(opened, &unused, &unused, &unused, &unused)) {
      XCloseDisplay(opened);
      return static_cast<Display*>(nullptr);
    }
    return opened;
  }();
  return display;
}

}  // namespace

// Presses and releases the key on the keyboard of the X server (XTest), from
// a connection of the tests' own, with the modifier keys held around it as a
// user holds them: the window with the keyboard focus gets it behind every
// event the server sent it before. Returns once the server has passed the
// events on: a round trip on the tests' own connection, which runs nothing
// of the program. Unlike events sent to a window, keys from the keyboard carry
// the server's time, so a key struck twice is not taken for one held down.
bool strikeThroughServer(unsigned long keysym, bool shift, bool control, bool alt) {
  Display* const display = inputConnection();
  if (display == nullptr) return false;
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return false;
  struct Modifier {
    bool held;
    KeySym keysym;
  };
  const Modifier modifiers[] = {{shift, XK_Shift_L}, {control, XK_Control_L}, {alt, XK_Alt_L}};
  for (const Modifier& m : modifiers)
    if (m.held) XTestFakeKeyEvent(display, XKeysymToKeycode(display, m.keysym), True, CurrentTime);
  XTestFakeKeyEvent(display, code, True, CurrentTime);
  XTestFakeKeyEvent(display, code, False, CurrentTime);
  for (const Modifier& m : modifiers)
    if (m.held) XTestFakeKeyEvent(display, XKeysymToKeycode(display, m.keysym), False, CurrentTime);
  XSync(display, False);
  return true;
}

// Presses or releases the key on the keyboard of the X server (XTest),
// from the tests' own connection, alone. Returns once the server has passed
// the event on.
bool pressOrReleaseThroughServer(unsigned long keysym, bool press) {
  Display* const display = inputConnection();
  if (display == nullptr) return false;
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return false;
  XTestFakeKeyEvent(display, code, press ? True : False, CurrentTime);
  XSync(display, False);
  return true;
}

}  // namespace testsupport

namespace testsupport {

// Moves the pointer of the X server to the point of the screen and presses
// and releases its left button there (XTest), from the tests' own
// connection, as the user's mouse does: the server sends the press to the
// window under the pointer, or to one that grabbed it. Returns once the
// server has passed the events on; the program reads them from its own
// message loop.
bool clickThroughServer(int screenX, int screenY) {
  Display* const display = inputConnection();
  if (display == nullptr) return false;
  XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XSync(display, False);
  return true;
}

// Where the X server's pointer is on the screen.
bool pointerOnScreen(int& screenX, int& screenY) {
  Display* const display = inputConnection();
  if (display == nullptr) return false;
  Window root = 0, child = 0;
  int inChildX = 0, inChildY = 0;
  unsigned int buttons = 0;
  return XQueryPointer(display, DefaultRootWindow(display), &root, &child, &screenX, &screenY, &inChildX,
                       &inChildY, &buttons) != 0;
}

// Moves the X server's pointer to the point of the screen (XTest), as the
// user's mouse does. Returns once the server has passed the motion on.
bool movePointerThroughServer(int screenX, int screenY) {
  Display* const display = inputConnection();
  if (display == nullptr) return false;
  XTestFakeMotionEvent(display, -1, screenX, screenY, CurrentTime);
  XSync(display, False);
  return true;
}

}  // namespace testsupport
