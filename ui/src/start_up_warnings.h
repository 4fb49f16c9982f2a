#pragma once
// Warnings found while a program starts (its preferences file set aside,
// say), each shown as an alert through the services once the program's
// windows are up: when no other box is up, one after the other.

#include <juce_events/juce_events.h>

namespace ui {

class StartUpWarnings final : private juce::Timer {
 public:
  void add(const juce::String& message) { pending_.add(message); }
  // From now on, as soon as no box is up.
  void showWhenNoBoxIsUp();

 private:
  void timerCallback() override;

  juce::StringArray pending_;
};

}  // namespace ui
