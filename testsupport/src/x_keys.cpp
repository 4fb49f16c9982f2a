// Kept apart from everything else: Xlib's macros clash with C++ headers.
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace testsupport {
namespace {

bool send(Display* display, unsigned long window, KeySym keysym, bool press, unsigned int state) {
  const KeyCode code = XKeysymToKeycode(display, keysym);
  if (code == 0) return false;
  XEvent event{};
  XKeyEvent& key = event.xkey;
  key.type = press ? KeyPress : KeyRelease;
  key.display = display;
  key.window = window;
  key.root = DefaultRootWindow(display);
  key.subwindow = None;
  key.time = CurrentTime;
  key.same_screen = True;
  key.keycode = code;
  key.state = state;
  return XSendEvent(display, window, True, press ? KeyPressMask : KeyReleaseMask, &event) != 0;
}

}  // namespace

// Presses and releases the key on the window through the X server, from a
// connection of the tests' own, with the modifier keys held around it as a
// user holds them. The window gets it behind every event the server sent it
// before; the server has passed the events on when this returns.
bool pressThroughDisplay(unsigned long window, unsigned long keysym, bool shift, bool control, bool alt) {
  static Display* const display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  struct Modifier {
    bool held;
    KeySym keysym;
    unsigned int mask;
  };
  const Modifier modifiers[] = {
      {shift, XK_Shift_L, ShiftMask}, {control, XK_Control_L, ControlMask}, {alt, XK_Alt_L, Mod1Mask}};
  unsigned int state = 0;
  bool sent = true;
  for (const Modifier& m : modifiers)
    if (m.held) {
      sent = sent && send(display, window, m.keysym, true, state);
      state |= m.mask;
    }
  sent = sent && send(display, window, keysym, true, state) && send(display, window, keysym, false, state);
  for (const Modifier& m : modifiers)
    if (m.held) {
      state &= ~m.mask;
      sent = sent && send(display, window, m.keysym, false, state);
    }
  // The server has sent the events on before the call returns.
  XSync(display, False);
  return sent;
}

}  // namespace testsupport
