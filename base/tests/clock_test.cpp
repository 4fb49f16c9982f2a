/*
 * Runs the real clock to check that readings never fall, that a wait whose condition already holds
 * succeeds, and that a notification sent from another thread ends a wait.
 */
#include "base/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(RealClock, NeverGoesBackwards) {
  uint64_t previous = base_clock_now_us();
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = base_clock_now_us();
    // Equal readings pass, as two calls can fall on one tick.
    ASSERT_GE(now, previous);
    previous = now;
  }
}

TEST(RealClock, WaitReturnsAtOnceWhenReady) {
  EXPECT_TRUE(base::clockWaitFor(60u * 1000u * 1000u, [] { return true; }));
}

TEST(RealClock, NotifyWakesAWaiter) {
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    flag = true;
    base_clock_notify();
  });
  // The time-out is a safety net only; the notification ends the wait.
  EXPECT_TRUE(base::clockWaitFor(60u * 1000u * 1000u, [&] { return flag.load(); }));
  setter.join();
}

}  // namespace
