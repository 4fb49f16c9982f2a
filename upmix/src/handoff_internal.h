#pragma once
// Single-slot hand-off of a record from one posting thread to one taking
// thread. The taker never waits: it finds a record or not. The poster waits
// only while the taker copies the previous record out; a record not yet
// taken is replaced.

#include <atomic>
#include <thread>

namespace m2n {

template <typename Record>
class Handoff {
 public:
  void post(const Record& record) {
    int state = state_.load(std::memory_order_acquire);
    for (;;) {
      if ((state == kEmpty || state == kFull) &&
          state_.compare_exchange_weak(state, kWriting, std::memory_order_acquire, std::memory_order_acquire))
        break;
      if (state == kReading || state == kWriting) {
        std::this_thread::yield();
        state = state_.load(std::memory_order_acquire);
      }
    }
    slot_ = record;
    state_.store(kFull, std::memory_order_release);
  }

  // True when a record was waiting; it is copied into out.
  bool take(Record& out) {
    int expected = kFull;
    if (!state_.compare_exchange_strong(expected, kReading, std::memory_order_acquire,
                                        std::memory_order_relaxed))
      return false;
    out = slot_;
    state_.store(kEmpty, std::memory_order_release);
    return true;
  }

 private:
  enum : int { kEmpty, kWriting, kFull, kReading };
  std::atomic<int> state_{kEmpty};
  Record slot_{};
};

}  // namespace m2n
