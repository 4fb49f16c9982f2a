#pragma once
// The windows that the program's child processes show: the system's file
// chooser (zenity or kdialog, which the framework runs) is one, and shows
// its own windows beside the program's.

namespace ui {

// The viewable top-level windows of the program's child processes (by the
// process ID each names in _NET_WM_PID) are raised in the order the X
// server stacks them, and the top one is activated: a window manager is
// asked to (_NET_ACTIVE_WINDOW), and it gets the keyboard focus.
// Nothing without an X display.
void bringChildWindowsToFront();

}  // namespace ui
