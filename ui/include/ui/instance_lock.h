#pragma once
// One running instance of a program per user. The first start holds a lock
// in the user's private temporary folder (base/locations.h) and listens on a
// FIFO beside it; a later start finds the lock held, hands its command line
// over the FIFO and quits. The lock goes with the process, also when it
// crashes.

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace ui {

class InstanceLock {
 public:
  using AnotherStart = std::function<void(const juce::String& commandLine)>;

  // Takes the program's lock (the name is a file name in that folder). While
  // this object holds it, each later start's command line reaches
  // `anotherStarted` on the message thread.
  InstanceLock(const juce::String& programName, AnotherStart anotherStarted);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Another instance holds the lock. False too when the lock cannot be
  // taken for another reason (no private folder): the program then runs
  // without one.
  bool heldElsewhere() const { return heldElsewhere_; }
  // Hands the command line to the instance that holds the lock; false when
  // it cannot be reached.
  bool handOver(const juce::String& commandLine) const;

 private:
  class Listener;

  juce::String fifoName_;
  int lockFd_ = -1;
  bool heldElsewhere_ = false;
  std::shared_ptr<Listener> listener_;
};

}  // namespace ui
