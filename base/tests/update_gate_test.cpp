#include "base/update_gate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(UpdateGate, RefusesTheReaderWhileAnUpdateRuns) {
  UpdateGate gate;
  EXPECT_FALSE(gate.updating());
  ASSERT_TRUE(gate.tryEnter());
  gate.leave();
  gate.beginUpdate();
  EXPECT_TRUE(gate.updating());
  EXPECT_FALSE(gate.tryEnter());
  gate.endUpdate();
  EXPECT_TRUE(gate.tryEnter());
  gate.leave();
}

TEST(UpdateGate, AnUpdateWaitsForTheReaderInside) {
  UpdateGate gate;
  ASSERT_TRUE(gate.tryEnter());
  std::atomic<bool> begun{false};
  std::thread writer([&] {
    gate.beginUpdate();
    begun = true;
    gate.endUpdate();
  });
  while (!gate.updating()) std::this_thread::yield();
  // The writer has announced its update and is waiting for the reader.
  EXPECT_FALSE(begun.load());
  gate.leave();
  writer.join();
  EXPECT_TRUE(begun.load());
}

// A writer rewrites a buffer again and again while a reader checks it
// whenever the gate lets it in: the reader never sees two values at once,
// and the sanitizer pass sees no race on the plain floats.
TEST(UpdateGateHandoff, ReaderNeverSeesAHalfRewrittenBuffer) {
  UpdateGate gate;
  std::vector<float> buffer(4096, 0.0f);
  std::atomic<bool> done{false};
  int mixed = 0;
  std::atomic<int> reads{0};
  std::thread reader([&] {
    while (!done.load(std::memory_order_relaxed)) {
      if (!gate.tryEnter()) {
        std::this_thread::yield();
        continue;
      }
      const float first = buffer.front();
      for (float v : buffer) mixed += v != first;
      ++reads;
      gate.leave();
    }
  });
  for (int round = 1; round <= 2000; ++round) {
    gate.beginUpdate();
    for (float& v : buffer) v = static_cast<float>(round);
    gate.endUpdate();
    // The gaps between updates are short; on a busy machine the reader may
    // find none of them by chance. Every 20th gap is held open until it has
    // read, so that it reads between updates however the threads run.
    if (round % 20 == 0) {
      const int before = reads.load();
      while (reads.load() == before) std::this_thread::yield();
    }
  }
  done = true;
  reader.join();
  EXPECT_EQ(mixed, 0);
  EXPECT_GE(reads.load(), 100);
}

}  // namespace
