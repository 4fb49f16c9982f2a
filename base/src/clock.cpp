/*
 * Routes each clock call through one replaceable table of functions, which starts out as a
 * steady-clock implementation. Durations become absolute deadlines by adding the table's own now,
 * so an installed clock measures them in its own time. Real waiters share one mutex and condition
 * variable, so a notify wakes them all and each rechecks its own condition.
 */
#include "base/clock.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// ==== Real clock ====

struct RealClock {
  std::mutex mutex;
  std::condition_variable changed;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();

  std::chrono::steady_clock::time_point at(uint64_t t_us) const {
    return start + std::chrono::microseconds(t_us);
  }
};

// Built on first use, which is also when its microsecond count starts from 0.
RealClock& realClock() {
  static RealClock clock;
  return clock;
}

uint64_t realNow(void* self) {
  auto& c = *static_cast<RealClock*>(self);
  return static_cast<uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - c.start)
          .count());
}

void realSleepUntil(void* self, uint64_t deadline_us) {
  std::this_thread::sleep_until(static_cast<RealClock*>(self)->at(deadline_us));
}

// The condition is tested before blocking, so a deadline already past still returns its current
// value.
bool realWaitUntil(void* self, uint64_t deadline_us, bool (*ready)(void*), void* ctx) {
  auto& c = *static_cast<RealClock*>(self);
  std::unique_lock<std::mutex> lock(c.mutex);
  return c.changed.wait_until(lock, c.at(deadline_us), [&] { return ready(ctx); });
}

// Passing through the mutex keeps a wake-up from falling between a waiter's false ready() and its
// going to sleep.
void realNotify(void* self) {
  auto& c = *static_cast<RealClock*>(self);
  { std::lock_guard<std::mutex> lock(c.mutex); }
  c.changed.notify_all();
}

// Serves as join and leave: real time passes whoever takes part.
void nothing(void*) {}

base_clock_ops realOps() {
  return {realNow, realSleepUntil, realWaitUntil, realNotify, nothing, nothing, &realClock()};
}

base_clock_ops& current() {
  static base_clock_ops ops = realOps();
  return ops;
}

}  // namespace

extern "C" {

uint64_t base_clock_now_us(void) { return current().now_us(current().self); }

void base_sleep_us(uint64_t duration_us) {
  auto& c = current();
  c.sleep_until_us(c.self, c.now_us(c.self) + duration_us);
}

// Widened before multiplying: 5,000,000 ms is 5,000,000,000 us, too big for 32 bits.
void base_sleep_ms(uint32_t duration_ms) { base_sleep_us(uint64_t{duration_ms} * 1000u); }

bool base_clock_wait_us(uint64_t timeout_us, bool (*ready)(void*), void* ctx) {
  auto& c = current();
  return c.wait_until_us(c.self, c.now_us(c.self) + timeout_us, ready, ctx);
}

void base_clock_notify(void) { current().notify(current().self); }
void base_clock_join(void) { current().join(current().self); }
void base_clock_leave(void) { current().leave(current().self); }

void base_clock_install(const base_clock_ops* ops) { current() = ops ? *ops : realOps(); }

}  // extern "C"

namespace base {

// Passes the address of ready as ctx, without a copy; it stays valid because the wait ends before
// this returns.
bool clockWaitFor(uint64_t timeout_us, const std::function<bool()>& ready) {
  auto call = [](void* ctx) { return (*static_cast<const std::function<bool()>*>(ctx))(); };
  return base_clock_wait_us(timeout_us, call, const_cast<std::function<bool()>*>(&ready));
}

}  // namespace base
