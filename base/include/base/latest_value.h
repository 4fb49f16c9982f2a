#pragma once
// A lock-free hand-off of a record from one producer thread to one consumer
// thread that wants only the newest value, such as a real-time audio
// callback taking new parameters before its next block. Three slots: the
// producer fills its own and swaps it with the shared one; the consumer
// swaps the shared one with its own when it is newer. Neither side waits,
// allocates or locks; a value published twice before a take is replaced.

#include <atomic>
#include <cstdint>

template <typename T>
class LatestValue {
 public:
  // Producer thread: hands over a copy of value.
  void publish(const T& value) {
    slots_[back_] = value;
    const uint8_t previous = shared_.exchange(static_cast<uint8_t>(back_ | fresh), std::memory_order_acq_rel);
    back_ = previous & indexMask;
  }

  // Consumer thread: makes the newest published value current; false when
  // nothing was published since the last take.
  bool take() {
    if (!(shared_.load(std::memory_order_relaxed) & fresh)) return false;
    const uint8_t previous = shared_.exchange(front_, std::memory_order_acq_rel);
    front_ = previous & indexMask;
    return true;
  }

  // Consumer thread: the value of the last take, its own to change until
  // the next take.
  T& current() { return slots_[front_]; }

 private:
  static constexpr uint8_t indexMask = 3;
  static constexpr uint8_t fresh = 4;

  T slots_[3]{};
  uint8_t back_ = 0;                // the producer's slot
  uint8_t front_ = 1;               // the consumer's slot
  std::atomic<uint8_t> shared_{2};  // the slot between them, with the fresh mark
};
