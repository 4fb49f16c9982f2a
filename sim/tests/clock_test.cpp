/*
 * Checks the clocks behind the base_ time calls. Inside a VirtualClockScope, sleeps and waits move
 * a time counted in microseconds instead of using up real time, and threads that hold a
 * ClockParticipant share it: time steps on when they all wait. Each test swaps its clock in before
 * the first time call; the scaled clock has no scope object here and is put back by hand.
 */
#include "sim/clock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "base/clock.h"

namespace {

TEST(VirtualClock, SleepReturnsAtOnceAndMovesTimeOn) {
  sim::VirtualClockScope clock(1000);
  const auto wallStart = std::chrono::steady_clock::now();
  base_sleep_ms(60 * 1000);
  EXPECT_EQ(base_clock_now_us(), 1000u + 60u * 1000u * 1000u);
  EXPECT_LT(std::chrono::steady_clock::now() - wallStart, std::chrono::seconds(5));
}

TEST(VirtualClock, WaitEndsAtTimeOutOrWhenReady) {
  sim::VirtualClockScope clock;
  EXPECT_FALSE(base::clockWaitFor(50000, [] { return false; }));
  EXPECT_EQ(base_clock_now_us(), 50000u);
  EXPECT_TRUE(base::clockWaitFor(50000, [] { return true; }));
  EXPECT_EQ(base_clock_now_us(), 50000u);
}

// Two taking-part threads with different periods see their wake-ups in the
// order real time would give, whatever the scheduler does.
TEST(VirtualClock, JoinedThreadsInterleaveInTimeOrder) {
  sim::VirtualClockScope clock;
  std::mutex mutex;
  std::vector<std::pair<uint64_t, char>> events;
  std::atomic<int> ready{0};

  auto runner = [&](char name, uint32_t period_ms, int count) {
    base::ClockParticipant participant;
    // Each thread joins and then waits for the other, so that neither can sleep while alone and
    // run the time ahead.
    ++ready;
    while (ready < 2) std::this_thread::yield();
    for (int i = 0; i < count; ++i) {
      base_sleep_ms(period_ms);
      std::lock_guard<std::mutex> lock(mutex);
      events.emplace_back(base_clock_now_us(), name);
    }
  };
  std::thread poll(runner, 'p', 10, 30);
  std::thread audio(runner, 'a', 7, 40);
  poll.join();
  audio.join();

  ASSERT_EQ(events.size(), 70u);
  for (size_t i = 1; i < events.size(); ++i) EXPECT_LE(events[i - 1].first, events[i].first) << i;
  // The last wake-up is p's: 30 times 10 ms is 300 ms, after a's 40 times 7 ms, 280 ms. Both wake
  // at 70 ms, for instance, so equal neighbours are allowed above.
  EXPECT_EQ(events.back().first, 300000u);
}

// A thread must join before anyone waits for it: a waiter alone would see
// every participant waiting and jump to its time-out.
TEST(VirtualClock, NotifyWakesAWaiterBeforeItsTimeOut) {
  sim::VirtualClockScope clock;
  std::atomic<bool> joined{false};
  std::atomic<bool> flag{false};
  std::thread setter([&] {
    base::ClockParticipant participant;
    joined = true;
    base_sleep_ms(20);
    flag = true;
    base_clock_notify();
  });
  while (!joined) std::this_thread::yield();
  EXPECT_TRUE(base::clockWaitFor(1000000, [&] { return flag.load(); }));
  EXPECT_EQ(base_clock_now_us(), 20000u);
  setter.join();
}

TEST(ScaledClock, RunsFasterThanRealTime) {
  sim::useScaledClock(1000.0);
  const auto wallStart = std::chrono::steady_clock::now();
  base_sleep_ms(2000);
  const auto wall = std::chrono::steady_clock::now() - wallStart;
  EXPECT_GE(base_clock_now_us(), 2000000u);
  // At 1000 times real speed 2000 ms take about 2 ms; the limit leaves room for a busy machine.
  EXPECT_LT(wall, std::chrono::milliseconds(500));
  sim::useRealClock();
}

}  // namespace
