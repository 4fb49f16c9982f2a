#include "VOQDeferredWrite.h"

#include <utility>

#include "base/clock.h"

namespace {
// How often a held write checks whether typing has paused, and whether the
// write that is out has ended.
constexpr int checkIntervalMs = 50;
// One wait for the write's thread; the waits repeat until it has ended.
constexpr uint64_t waitStep_us = 1000000;
}  // namespace

VOQDeferredWrite::VOQDeferredWrite() = default;

VOQDeferredWrite::~VOQDeferredWrite() { cancel(); }

void VOQDeferredWrite::hold(Write write) {
  waiting = std::move(write);
  heldAt_us = base_clock_now_us();
  startTimer(checkIntervalMs);
}

void VOQDeferredWrite::flush() {
  // The conclusion of the write out is running: its communication-error
  // dialog is up and the device closed, or it is sending that write again.
  // The waiting write goes out once it has ended, after what it sent.
  if (concluding) return;
  endWriteOut();
  stopTimer();
  if (!waiting) return;
  // Taken first: what follows it may flush again.
  auto write = std::move(*waiting);
  waiting.reset();
  write.send();
  conclude(std::move(write.conclude));
}

void VOQDeferredWrite::cancel() {
  stopTimer();
  waiting.reset();
  joinSender();
  concludeWriteOut = nullptr;
}

void VOQDeferredWrite::timerCallback() {
  // A dialog of the write out's conclusion runs the message loop.
  if (concluding) return;
  if (sender.joinable()) {
    if (!sent) return;
    endWriteOut();
  }
  if (!waiting) {
    stopTimer();
    return;
  }
  if (base_clock_now_us() - heldAt_us < typingPause_us) return;
  auto write = std::move(*waiting);
  waiting.reset();
  sendInBackground(std::move(write));
}

void VOQDeferredWrite::sendInBackground(Write write) {
  concludeWriteOut = std::move(write.conclude);
  sent = false;
  sender = std::thread([this, send = std::move(write.send)] {
    send();
    sent = true;
    base_clock_notify();
  });
}

void VOQDeferredWrite::joinSender() {
  if (!sender.joinable()) return;
  while (!base::clockWaitFor(waitStep_us, [this] { return sent.load(); })) {
  }
  sender.join();
}

void VOQDeferredWrite::endWriteOut() {
  joinSender();
  if (!concludeWriteOut) return;
  auto concludeOut = std::move(concludeWriteOut);
  concludeWriteOut = nullptr;
  conclude(std::move(concludeOut));
}

void VOQDeferredWrite::conclude(std::function<void()> whatFollows) {
  concluding = true;
  whatFollows();
  concluding = false;
}
