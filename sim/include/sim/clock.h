#pragma once
// Clocks for simulated runs, installed behind the project clock (base/clock.h).
//
// Virtual time: a sleep or time-out returns at once and moves time on. With
// several threads taking part (base_clock_join), time moves on only when every
// one of them waits, and then to the earliest wake-up, so polls, device
// requests and audio blocks happen in the same order as in real time. A thread
// that sleeps without having joined takes part for the length of that sleep.
//
// Scaled time: the system clock run k times faster, for the programs' --simulate.

#include <cstdint>

namespace sim {

void useVirtualClock(uint64_t start_us = 0);
void useScaledClock(double factor);
void useRealClock();

// Installs the virtual clock for the lifetime of the object (tests).
class VirtualClockScope {
 public:
  explicit VirtualClockScope(uint64_t start_us = 0) { useVirtualClock(start_us); }
  ~VirtualClockScope() { useRealClock(); }
  VirtualClockScope(const VirtualClockScope&) = delete;
  VirtualClockScope& operator=(const VirtualClockScope&) = delete;
};

}  // namespace sim
