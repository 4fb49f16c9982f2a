#include "VOQDeferredWrite.h"

#include <utility>

#include "base/clock.h"

namespace {
// How often a held write checks whether typing has paused.
constexpr int checkIntervalMs = 50;
}  // namespace

VOQDeferredWrite::VOQDeferredWrite() = default;

VOQDeferredWrite::~VOQDeferredWrite() { stopTimer(); }

void VOQDeferredWrite::hold(std::function<void()> write) {
  waiting = std::move(write);
  heldAt_us = base_clock_now_us();
  startTimer(checkIntervalMs);
}

void VOQDeferredWrite::flush() {
  stopTimer();
  if (!waiting) return;
  // Taken first: the write may flush again on its way (every transfer does).
  const auto write = std::move(waiting);
  waiting = nullptr;
  write();
}

void VOQDeferredWrite::timerCallback() {
  if (base_clock_now_us() - heldAt_us >= typingPause_us) flush();
}
