#pragma once
// A window manager on the test's display for the scope's life (openbox,
// which scripts/setup installs), as a user's desktop has one: it frames,
// places and focuses the windows, and hands the focus on when one goes.
// Nothing is started when one already runs (scripts/with-display
// --window-manager).

#include <sys/types.h>

namespace testsupport {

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
