// The newest-value hand-off across threads; also run under ThreadSanitizer
// (scripts/test).

#include "base/latest_value.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

namespace {

// A record whose every word carries one number, so a torn copy shows.
struct Stamped {
  uint32_t words[256];
};

TEST(LatestValueHandoff, TheConsumerSeesWholeValuesInPublishedOrder) {
  auto handoff = std::make_unique<LatestValue<Stamped>>();
  constexpr uint32_t last = 100000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    auto value = std::make_unique<Stamped>();
    for (uint32_t n = 1; n <= last; ++n) {
      for (uint32_t& w : value->words) w = n;
      handoff->publish(*value);
    }
    done = true;
  });
  uint32_t seen = 0;
  bool torn = false, backwards = false;
  while (seen != last) {
    const bool finished = done.load();
    if (handoff->take()) {
      const Stamped& v = handoff->current();
      for (uint32_t w : v.words) torn = torn || w != v.words[0];
      backwards = backwards || v.words[0] <= seen;
      seen = v.words[0];
    } else if (finished) {
      break;
    }
  }
  producer.join();
  EXPECT_FALSE(torn);
  EXPECT_FALSE(backwards);
  EXPECT_EQ(seen, last);
  EXPECT_FALSE(handoff->take());  // nothing new since
}

}  // namespace
