#pragma once
// A dialog in a window of its own while a test step works it with the mouse
// and the keyboard; the scripted alert does not show its content.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport {

class DialogOnScreen {
 public:
  explicit DialogOnScreen(juce::Component& dialog) : dialog_(dialog) {
    dialog_.addToDesktop(0);
    dialog_.setVisible(true);
  }
  ~DialogOnScreen() { dialog_.removeFromDesktop(); }
  DialogOnScreen(const DialogOnScreen&) = delete;
  DialogOnScreen& operator=(const DialogOnScreen&) = delete;

 private:
  juce::Component& dialog_;
};

}  // namespace testsupport
