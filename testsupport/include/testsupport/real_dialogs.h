#pragma once
// The program's own windows for every alert, question and progress task (the
// UI services a program installs by default) while this lives, in place of
// the scripted ones; the scripted ones come back after. Each alert that comes
// up is answered as a user answers it: once it has been up a moment (placed
// by a window manager, if one runs), one click of the X server's pointer on
// the next button of the list. An alert whose click does not close it is
// not clicked again.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/services.h"

namespace testsupport {

class RealDialogs final : private juce::Timer {
 public:
  // The buttons to press, one for each alert in turn.
  explicit RealDialogs(juce::StringArray buttons);
  ~RealDialogs() override;
  RealDialogs(const RealDialogs&) = delete;
  RealDialogs& operator=(const RealDialogs&) = delete;

  // How many alerts were answered.
  int answered() const { return answered_; }

 private:
  void timerCallback() override;

  juce::StringArray buttons_;
  int answered_ = 0;
  std::unique_ptr<ui::Services> scripted_;
  juce::Component::SafePointer<juce::AlertWindow> seen_;
  juce::uint32 seenAt_ = 0;
  bool clicked_ = false;
};

}  // namespace testsupport
