#pragma once
// A window manager on the test's display for the scope's life (openbox,
// which scripts/setup installs), as a user's desktop has one: it frames,
// places and focuses the windows, and hands the focus on when one goes.
// Nothing is started when one already runs (scripts/with-display
// --window-manager).

#include <sys/types.h>

namespace testsupport {

// Where the native window's top-left corner is on the screen, as the X
// server places it (the framework learns of a window manager's moves
// later); false when there is no such window.
bool windowOriginOnScreen(unsigned long window, int& x, int& y);
// Whether a window manager has put the native window into a frame of its
// own.
bool framedByAWindowManager(unsigned long window);
// Where the native window's top-left corner is on the screen once it is at
// rest there, to point at it: the X server shows it, a window manager (when
// one runs) has framed it, two looks in a row find it at the same place and,
// when it is a window of the test's own process, the program has handled
// every event the server sent it and has the window there too. False when
// that does not come within UserInput::patienceMs. It waits for where the
// window is; whether a program moves a window it showed is for its tests.
bool windowAtRestOnScreen(unsigned long window, int& x, int& y);

class WindowManagerScope {
 public:
  WindowManagerScope();
  ~WindowManagerScope();
  WindowManagerScope(const WindowManagerScope&) = delete;
  WindowManagerScope& operator=(const WindowManagerScope&) = delete;

  // A window manager runs on the display.
  static bool runs();

 private:
  pid_t started_ = -1;
};

}  // namespace testsupport
