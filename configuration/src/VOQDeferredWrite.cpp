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
  endWriteOut();
  stopTimer();
  if (!waiting) return;
  // Taken first: what follows it may flush again.
  const auto write = std::move(*waiting);
  waiting.reset();
  write.send();
  write.conclude();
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
  const auto conclude = std::move(concludeWriteOut);
  concludeWriteOut = nullptr;
  concluding = true;
  conclude();
  concluding = false;
}
