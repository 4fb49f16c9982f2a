#pragma once
/* A value handed from writer threads to a reader as one snapshot (a sequence
 * lock): a reader gets exactly one published value, never a mix of two.
 *
 * Writers may be several; they exclude each other by the odd sequence and
 * are never blocked by readers. tryRead never blocks: it gives up after a few
 * attempts when writers keep the value busy, so a real-time reader keeps what
 * it had. read() retries until it succeeds (for readers that may wait). The
 * value lives in atomic words, so the hand-off is free of data races.
 *
 * Ordering without fences: words are stored with release and loaded with
 * acquire, so a reader that sees any word of a new value also sees the odd
 * sequence its writer set before, and the sequence check after the words
 * cannot move ahead of them. */

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <type_traits>

template <typename T>
class SeqlockSnapshot {
  static_assert(std::is_trivially_copyable_v<T>, "a snapshot is copied byte for byte");

 public:
  explicit SeqlockSnapshot(const T& initial = T{}) { store(initial); }
  SeqlockSnapshot(const SeqlockSnapshot&) = delete;
  SeqlockSnapshot& operator=(const SeqlockSnapshot&) = delete;

  void publish(const T& value) {
    uint32_t seq = sequence_.load(std::memory_order_relaxed);
    for (;;) {
      if ((seq & 1u) == 0 && sequence_.compare_exchange_weak(seq, seq + 1, std::memory_order_acquire,
                                                             std::memory_order_relaxed)) {
        break;
      }
      if ((seq & 1u) != 0) {
        std::this_thread::yield();  // another writer is midway
        seq = sequence_.load(std::memory_order_relaxed);
      }
    }
    store(value);
    sequence_.store(seq + 2, std::memory_order_release);
  }

  /* One published value and its version (which changes with every publish);
   * false, with *out untouched, when no consistent copy came in a few tries. */
  bool tryRead(T* out, uint32_t* version = nullptr) const {
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
      const uint32_t before = sequence_.load(std::memory_order_acquire);
      if ((before & 1u) != 0) continue;
      uint64_t copy[kWords];
      for (size_t i = 0; i < kWords; ++i) copy[i] = words_[i].load(std::memory_order_acquire);
      if (sequence_.load(std::memory_order_relaxed) != before) continue;
      std::memcpy(out, copy, sizeof(T));
      if (version != nullptr) *version = before;
      return true;
    }
    return false;
  }

  T read() const {
    T value;
    while (!tryRead(&value)) std::this_thread::yield();
    return value;
  }

 private:
  static constexpr int kReadAttempts = 8;
  static constexpr size_t kWords = (sizeof(T) + sizeof(uint64_t) - 1) / sizeof(uint64_t);

  void store(const T& value) {
    uint64_t copy[kWords] = {};
    std::memcpy(copy, &value, sizeof(T));
    for (size_t i = 0; i < kWords; ++i) words_[i].store(copy[i], std::memory_order_release);
  }

  std::atomic<uint32_t> sequence_{0};
  std::atomic<uint64_t> words_[kWords];
};
