// The sequence-lock hand-off across threads; also run under ThreadSanitizer
// (scripts/test).

#include "base/seqlock_snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>

namespace {

struct Stamp {
  uint64_t a, b, c;
  double d;
};

TEST(SeqlockSnapshotHandoff, EveryReadIsOnePublishedValue) {
  SeqlockSnapshot<Stamp> snapshot(Stamp{0, ~uint64_t{0}, 0, 0.0});
  constexpr uint64_t kWrites = 200000;
  std::thread writer([&] {
    for (uint64_t k = 1; k <= kWrites; ++k) snapshot.publish({k, ~k, k * 3, static_cast<double>(k)});
  });
  uint64_t last = 0, reads = 0, mixed = 0, older = 0;
  while (last < kWrites) {
    Stamp s;
    if (!snapshot.tryRead(&s)) continue;
    ++reads;
    if (s.b != ~s.a || s.c != s.a * 3 || s.d != static_cast<double>(s.a)) ++mixed;
    if (s.a < last) ++older;  // never an older value after a newer one
    last = std::max(last, s.a);
  }
  writer.join();
  EXPECT_GT(reads, 0u);
  EXPECT_EQ(mixed, 0u);
  EXPECT_EQ(older, 0u);
  EXPECT_EQ(snapshot.read().a, kWrites);
}

}  // namespace
