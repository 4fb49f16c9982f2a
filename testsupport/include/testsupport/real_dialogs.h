#pragma once
// The program's own windows for every alert, question and progress task (the
// UI services a program installs by default) while this lives, in place of
// the scripted ones; the scripted ones come back after. Each alert that comes
// up is answered as a user answers it: once it has been up a moment (placed
// by a window manager, if one runs), one click of the X server's pointer on
// the next button of the list, or the next key struck on the keyboard
// through the X server. An alert whose answer does not close it is not
// answered again.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "ui/services.h"

namespace testsupport {

class RealDialogs final : private juce::Timer {
 public:
  // A button to click, or else a key to strike.
  struct Answer {
    juce::String button;
    juce::KeyPress key;
  };

  // The buttons to press, one for each alert in turn.
  explicit RealDialogs(juce::StringArray buttons);
  // The answers, one for each alert in turn.
  static RealDialogs answering(std::vector<Answer> answers) { return RealDialogs(std::move(answers), 0); }
  ~RealDialogs() override;
  RealDialogs(const RealDialogs&) = delete;
  RealDialogs& operator=(const RealDialogs&) = delete;

  // How many alerts were answered.
  int answered() const { return answered_; }

 private:
  RealDialogs(std::vector<Answer> answers, int);
  void timerCallback() override;

  std::vector<Answer> answers_;
  int answered_ = 0;
  std::unique_ptr<ui::Services> scripted_;
  juce::Component::SafePointer<juce::AlertWindow> seen_;
  juce::uint32 seenAt_ = 0;
  bool clicked_ = false;
};

}  // namespace testsupport
