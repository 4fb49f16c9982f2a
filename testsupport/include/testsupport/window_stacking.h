#pragma once
// How the X server stacks the program's windows, whatever the framework
// thinks of it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport {

// Whether the window that holds `upper` is viewable and stands above the one
// that holds `lower`: the top-level windows that hold them (a window
// manager's frames) in the root window's stacking order (XQueryTree).
bool shownAbove(juce::Component& upper, juce::Component& lower);

// A window of another program over the whole screen, in front of the
// program's windows and with the keyboard focus, as when the user turns to
// another program, for the object's life. The program does not hear of it:
// only what it does itself brings its windows to the front again.
class OtherProgramInFront {
 public:
  OtherProgramInFront();
  ~OtherProgramInFront();
  OtherProgramInFront(const OtherProgramInFront&) = delete;
  OtherProgramInFront& operator=(const OtherProgramInFront&) = delete;

  // It stands above the window that holds the component, with the focus.
  bool inFrontOf(juce::Component& component) const;
  // The window that holds the component stands above it, with the focus.
  bool behind(juce::Component& component) const;

 private:
  unsigned long window_;
};

}  // namespace testsupport
