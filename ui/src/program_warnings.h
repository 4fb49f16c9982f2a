#pragma once
// Warnings for the user found while a program starts (its preferences file
// set aside, say) or later in its run (a save of its preferences that
// failed), each shown as an alert through the services once the program's
// windows are up and no other box is, one after the other: never over a
// question, chooser or progress window, nor from inside one. Once the
// program ends, none is shown (standard error has each).

#include <juce_events/juce_events.h>

namespace ui {

class ProgramWarnings final : private juce::Timer {
 public:
  void add(const juce::String& message);
  // From now on, as soon as no box is up.
  void showFromNowOn();
  // The program ends: what comes after is not shown.
  void showNoMore();

 private:
  void timerCallback() override;

  juce::StringArray pending_;
  bool showing_ = false;
};

}  // namespace ui
