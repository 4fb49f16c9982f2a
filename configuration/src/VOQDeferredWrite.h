#pragma once
// A write to the box held back while the user types: each keystroke hands
// over its write in place of the one waiting, and the newest goes out once
// typing has paused, or at once when flushed. The pause is measured on the
// project clock.

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>

class VOQDeferredWrite final : private juce::Timer {
 public:
  // How long typing must pause before the write goes out.
  static constexpr uint64_t typingPause_us = 500000;

  VOQDeferredWrite();
  ~VOQDeferredWrite() override;

  // Holds the write until typing pauses, in place of one still waiting.
  void hold(std::function<void()> write);
  // Sends the waiting write now; nothing when none waits.
  void flush();

 private:
  void timerCallback() override;

  std::function<void()> waiting;
  uint64_t heldAt_us = 0;

  JUCE_DECLARE_NON_COPYABLE(VOQDeferredWrite)
};
