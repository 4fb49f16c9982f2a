#pragma once
// One running instance of a program per user. The first start holds a lock
// in the user's private temporary folder (base/locations.h), with its
// process number in it, and listens on a FIFO beside it; a later start
// finds the lock held, hands its command line over the FIFO and waits a
// few seconds for the answer, which the running instance gives once it
// shows the start on the screen. The lock goes with the process, also when
// it crashes.

#include <juce_core/juce_core.h>
#include <sys/types.h>

#include <functional>
#include <memory>

namespace ui {

class InstanceLock {
 public:
  // True when the program has a window on the screen to show for the
  // start: the later start then hears that it answered.
  using AnotherStart = std::function<bool(const juce::String& commandLine)>;

  // How long a later start waits for the answer.
  static constexpr int answerWithinMs = 5000;

  // Takes the program's lock (the name is a file name in that folder). While
  // this object holds it, each later start's command line reaches
  // `anotherStarted` on the message thread.
  InstanceLock(const juce::String& programName, AnotherStart anotherStarted);
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  // Another instance holds the lock. False too when the lock cannot be
  // taken for another reason (failure()): the program then runs without one.
  bool heldElsewhere() const { return heldElsewhere_; }
  // Why the lock could not be taken when nobody else holds it (its folder
  // cannot be written, or is not this user's private one): the lock's path
  // when known and the system's reason; empty otherwise.
  const juce::String& failure() const { return failure_; }
  // Hands the command line to the instance that holds the lock and waits
  // for its answer; false when it cannot be reached or does not answer in
  // time.
  bool handOver(const juce::String& commandLine, int waitMs = answerWithinMs) const;
  // The process number of the instance that holds the lock, as it wrote it
  // into the lock; 0 when it is not there (yet).
  pid_t holder() const;

 private:
  class Listener;

  juce::String programName_;
  juce::String fifoName_;
  int lockFd_ = -1;
  bool heldElsewhere_ = false;
  juce::String failure_;
  std::shared_ptr<Listener> listener_;
};

}  // namespace ui
