#pragma once
// A write to the box held back while the user types: each keystroke hands
// over its write in place of the one waiting. Once typing has paused, the
// newest goes out on a thread of its own, so keys typed meanwhile show at
// once and hand over the next write, which goes out after it. Flushed, the
// write that is out ends first and the waiting one goes out at once. The
// pause is measured on the project clock, which the thread's waits use too.
//
// A write that fails brings up the communication-error dialog in what
// follows it, with the device closed. The waiting write then stays until
// the user has chosen: after a reconnect it goes out after the failed one
// is sent again, so the box ends with the last value typed; offline it
// stays in the records, as every offline edit does.
//
// While a write is out, its thread alone uses the device: everything else
// that reaches the box flushes first.

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <thread>

class VOQDeferredWrite final : private juce::Timer {
 public:
  // How long typing must pause before the write goes out.
  static constexpr uint64_t typingPause_us = 500000;

  // A write in two parts: what reaches the box (it may run on the write's
  // own thread, so it uses the device and its own copies only), then what
  // follows on the message thread (reports, the communication-error dialog,
  // sending again).
  struct Write {
    std::function<void()> send;
    std::function<void()> conclude;
  };

  VOQDeferredWrite();
  ~VOQDeferredWrite() override;

  // Holds the write until typing pauses, in place of one still waiting.
  void hold(Write write);
  // Ends the write that is out, then sends the waiting one now, on this
  // thread; nothing when none is out or waiting. Called while what follows
  // a write runs (its dialog takes the focus from the field), it leaves
  // the waiting write for when that has ended.
  void flush();
  // Drops the waiting write and waits for the one out to reach the box,
  // without what follows it (the program's end).
  void cancel();

 private:
  void timerCallback() override;
  void sendInBackground(Write write);
  // Waits for the write's thread on the project clock.
  void joinSender();
  void endWriteOut();
  // Runs what follows a write; nothing else goes out meanwhile.
  void conclude(std::function<void()> whatFollows);

  std::optional<Write> waiting;
  uint64_t heldAt_us = 0;
  std::thread sender;
  std::atomic<bool> sent{false};
  std::function<void()> concludeWriteOut;
  bool concluding = false;

  JUCE_DECLARE_NON_COPYABLE(VOQDeferredWrite)
};
