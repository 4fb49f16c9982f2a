#pragma once
// Reading the X server's window properties. Include after Xlib's header.

#include <vector>

namespace ui {

// The window's property of 32-bit values of this type, at most maxValues of
// them, or none.
std::vector<unsigned long> property(::Display* display, ::Window window, const char* name, Atom type,
                                    long maxValues);

// A window manager runs: the root window names its check window, which
// names itself (one that ended leaves the root's name behind).
bool windowManagerRuns(::Display* display, ::Window root);

}  // namespace ui
