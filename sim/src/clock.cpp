/*
 * Provides two replacements for the project clock: one whose time jumps to the next deadline once
 * all participants wait, and one that runs at a multiple of real time. Each installation first
 * uninstalls the current clock, then builds the new object and fills a table of callbacks that
 * cast self back to it. Installing the same kind again destroys the earlier object, so no thread
 * may still be using it.
 */
#include "sim/clock.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "base/clock.h"

namespace sim {
namespace {

// ==== Virtual clock ====

class VirtualClock {
 public:
  explicit VirtualClock(uint64_t start_us) : now_(start_us) {}

  uint64_t now() {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
  }

  bool waitUntil(uint64_t deadline, bool (*ready)(void*), void* ctx) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A thread that never joined counts as a participant while it waits; otherwise waiting_ would
    // exceed participants_ and time would not move.
    const bool temporary = joined_ == 0;
    if (temporary) ++participants_;
    // A multiset, since several threads may share a deadline; the iterator later removes only this
    // thread's entry.
    auto wake = wakeTimes_.insert(deadline);
    ++waiting_;
    // Called with mutex_ held, so ready must not call back into this clock.
    bool isReady = ready && ready(ctx);
    while (!isReady && now_ < deadline) {
      // The last thread to wait moves time. With waits until 100 and 250, time goes to 100 and the
      // second thread waits on. An earliest entry that is not later than now belongs to a thread
      // that is due but has not yet woken, and time must hold until it has.
      if (waiting_ == participants_ && *wakeTimes_.begin() > now_) {
        now_ = *wakeTimes_.begin();
        changed_.notify_all();
      } else {
        changed_.wait(lock);
      }
      isReady = ready && ready(ctx);
    }
    wakeTimes_.erase(wake);
    --waiting_;
    if (temporary) --participants_;
    // Our leaving may complete the set of waiters for someone else.
    changed_.notify_all();
    return isReady;
  }

  // The lock prevents a lost wake-up: a waiter holds it from testing ready until it sleeps. The
  // condition must be changed before this call.
  void notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
  }

  void join() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Nested joins of one thread count as one participant.
    if (joined_++ == 0) ++participants_;
  }

  void leave() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (joined_ == 0) return;
    if (--joined_ == 0) --participants_;
    // The remaining threads may now all be waiting, and one of them has to wake to move time.
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t now_;
  int participants_ = 0;
  int waiting_ = 0;
  std::multiset<uint64_t> wakeTimes_;
  // Per thread but shared by all instances, so each thread must leave before its clock is
  // replaced.
  static thread_local int joined_;
};

thread_local int VirtualClock::joined_ = 0;

VirtualClock* asVirtual(void* self) { return static_cast<VirtualClock*>(self); }

// ==== Scaled clock ====

struct ScaledClock {
  double factor;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  std::mutex mutex;
  std::condition_variable changed;

  uint64_t now() const {
    const auto real = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start);
    // With factor 10, one real second reads as 10000000 us; at() is the inverse.
    return static_cast<uint64_t>(real.count() * factor);
  }
  std::chrono::steady_clock::time_point at(uint64_t t_us) const {
    return start + std::chrono::microseconds(static_cast<int64_t>(static_cast<double>(t_us) / factor));
  }
};

ScaledClock* asScaled(void* self) { return static_cast<ScaledClock*>(self); }

// The installed clock objects live until the next installation replaces them.
std::unique_ptr<VirtualClock> virtualClock;
std::unique_ptr<ScaledClock> scaledClock;

void nothing(void*) {}

}  // namespace

void useVirtualClock(uint64_t start_us) {
  // Done first, so that no call reaches the old object while the next line destroys it.
  base_clock_install(nullptr);
  virtualClock = std::make_unique<VirtualClock>(start_us);
  base_clock_ops ops{};
  ops.now_us = [](void* self) { return asVirtual(self)->now(); };
  ops.sleep_until_us = [](void* self, uint64_t deadline) {
    asVirtual(self)->waitUntil(deadline, nullptr, nullptr);
  };
  ops.wait_until_us = [](void* self, uint64_t deadline, bool (*ready)(void*), void* ctx) {
    return asVirtual(self)->waitUntil(deadline, ready, ctx);
  };
  ops.notify = [](void* self) { asVirtual(self)->notify(); };
  ops.join = [](void* self) { asVirtual(self)->join(); };
  ops.leave = [](void* self) { asVirtual(self)->leave(); };
  ops.self = virtualClock.get();
  base_clock_install(&ops);
}

void useScaledClock(double factor) {
  base_clock_install(nullptr);
  scaledClock = std::make_unique<ScaledClock>();
  // A factor of 0 or less falls back to real speed; at() divides by it.
  scaledClock->factor = factor > 0 ? factor : 1.0;
  base_clock_ops ops{};
  ops.now_us = [](void* self) { return asScaled(self)->now(); };
  ops.sleep_until_us = [](void* self, uint64_t deadline) {
    std::this_thread::sleep_until(asScaled(self)->at(deadline));
  };
  ops.wait_until_us = [](void* self, uint64_t deadline, bool (*ready)(void*), void* ctx) {
    auto& c = *asScaled(self);
    std::unique_lock<std::mutex> lock(c.mutex);
    // Tests ready again after each wake-up and returns its last result, also at the deadline.
    return c.changed.wait_until(lock, c.at(deadline), [&] { return ready(ctx); });
  };
  ops.notify = [](void* self) {
    auto& c = *asScaled(self);
    { std::lock_guard<std::mutex> lock(c.mutex); }
    // The brief lock before this lets a waiter that has just tested ready fall asleep first, so it
    // receives this notification.
    c.changed.notify_all();
  };
  // Real time passes whoever waits, so taking part has no meaning here.
  ops.join = nothing;
  ops.leave = nothing;
  ops.self = scaledClock.get();
  base_clock_install(&ops);
}

void useRealClock() { base_clock_install(nullptr); }

}  // namespace sim
