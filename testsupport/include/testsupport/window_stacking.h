#pragma once
// How the X server stacks the program's windows, whatever the framework
// thinks of it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport {

// Whether the window that holds `upper` is viewable and stands above the one
// that holds `lower`: the top-level windows that hold them (a window
// manager's frames) in the root window's stacking order (XQueryTree).
bool shownAbove(juce::Component& upper, juce::Component& lower);

}  // namespace testsupport
