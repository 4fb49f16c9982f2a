#pragma once
// The system's file chooser runs as a process of its own, whose windows the
// framework does not know; it only runs the message loop until the chooser
// ends. While this lives, it stands for those windows as a modal component
// without a window of its own: the program's windows are blocked as under
// the framework's own modal windows (clicks and keys on them start
// nothing), and each such attempt, or one of them taking the keyboard
// focus, brings the chooser's windows to the front.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui {

class SystemChooserBlock final : public juce::Component, private juce::Timer {
 public:
  SystemChooserBlock();
  ~SystemChooserBlock() override;
  SystemChooserBlock(const SystemChooserBlock&) = delete;
  SystemChooserBlock& operator=(const SystemChooserBlock&) = delete;

  // The front modal component is one of these: the system's chooser is the
  // box in front.
  static bool inFront();

 private:
  void inputAttemptWhenModal() override;
  // A key meant for a blocked window.
  bool keyPressed(const juce::KeyPress&) override;
  // Looks whether a blocked window holds the keyboard focus.
  void timerCallback() override;
};

}  // namespace ui
