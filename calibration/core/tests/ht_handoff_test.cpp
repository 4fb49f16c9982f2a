// The writers of the target rotation and the snapshot hand-off between their
// threads and the audio thread. The tests with threads also run under
// ThreadSanitizer (scripts/test).

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "ht.h"
#include "ht_test_support.h"

namespace {

using httest::of;

TEST(HeadTrackerWriters, HeadAnglesBecomeTheTargetRotation) {
  const double half = 0.5 * 180.0 / httest::kPi;  // 0.5 rad in degrees
  const struct {
    float yaw, pitch, roll;
    ht_quat expected;  // values a tracker's radian reports give (yaw stored negated)
  } table[] = {
      {0.0f, 0.0f, 0.0f, {1.0, 0.0f, 0.0f, 0.0f}},
      {static_cast<float>(-half), 0.0f, 0.0f, {0.968912, 0.0f, 0.0f, 0.247404f}},
      {0.0f, static_cast<float>(half), 0.0f, {0.968912, 0.0f, -0.247404f, 0.0f}},
      {0.0f, 0.0f, static_cast<float>(half), {0.968912, 0.247404f, 0.0f, 0.0f}},
  };
  for (const auto& row : table) {
    httest::expectQuat(ht_quat_from_head_angles(row.yaw, row.pitch, row.roll), of(row.expected), 1e-6);
  }
  // Any angles: the yaw about z, then the pitch about y, then the roll about x,
  // yaw and pitch turned the other way.
  for (const auto& [yaw, pitch, roll] :
       {std::array<float, 3>{30.0f, 20.0f, -10.0f}, {-135.0f, 60.0f, 75.0f}, {179.0f, -89.0f, 5.0f}}) {
    const httest::Q reference = httest::product(
        httest::product(httest::rotation({0, 0, 1}, -yaw), httest::rotation({0, 1, 0}, -pitch)),
        httest::rotation({1, 0, 0}, roll));
    httest::expectQuat(ht_quat_from_head_angles(yaw, pitch, roll), reference, 1e-6);
  }
}

class HeadTrackerWriting : public ::testing::Test {
 protected:
  ~HeadTrackerWriting() override { ht_serial_close(); }
  ht_state* open(int32_t skip_hardware) {
    ht_config config = httest::defaultConfig();
    config.skip_hardware = skip_hardware;
    config.tracking_range_deg = 180.0f;
    *ht_global_config() = config;
    EXPECT_EQ(ht_serial_open(), 0);
    return ht_global_state();
  }
};

TEST_F(HeadTrackerWriting, WritesReachTheTargetAtTheNextBlock) {
  ht_state* state = open(1);
  ht_write_head_angles(20.0f, 0.0f, 0.0f);
  httest::expectQuat(state->target, {1, 0, 0, 0}, 0.0, "not before the block");
  ht_process_block();
  httest::expectQuat(state->target, of(ht_quat_from_head_angles(20.0f, 0.0f, 0.0f)), 0.0, "after the block");
  httest::expectQuat(ht_read_relative(), of(state->target), 0.0, "relative read-out");
}

TEST_F(HeadTrackerWriting, WithEnableZeroBlocksResetAndDropTheWrites) {
  ht_state* state = open(1);
  ht_write_head_angles(20.0f, 0.0f, 0.0f);
  ht_process_block();
  ht_process_block();
  const ht_quat before = state->target;
  state->enable = 0;
  ht_write_head_angles(50.0f, 10.0f, 0.0f);
  ht_process_block();
  EXPECT_EQ(state->block_count, 0u);
  httest::expectQuat(state->target, of(before), 0.0, "target");
  httest::expectQuat(state->relative, of(before), 0.0, "relative");
  httest::expectQuat(state->center, of(before), 0.0, "center");
  state->enable = 1;
  ht_process_block();
  httest::expectQuat(state->target, of(before), 0.0, "the dropped write stays dropped");
}

TEST_F(HeadTrackerWriting, WritersLeaveTheSensorsTargetAndAClosedRecordAlone) {
  ht_write_head_angles(20.0f, 0.0f, 0.0f);  // no record
  ht_state* state = open(1);
  ht_process_block();
  httest::expectQuat(state->target, {1, 0, 0, 0}, 0.0, "a write before the open");
  ht_serial_close();
  ht_write_head_angles(30.0f, 0.0f, 0.0f);
  ht_process_block();  // no record: nothing happens
  EXPECT_EQ(state->block_count, 1u);
}

TEST_F(HeadTrackerWriting, RefreshedParametersReachTheRecordAtTheNextBlock) {
  ht_state* state = open(1);
  ht_config& config = *ht_global_config();
  config.tracking_range_deg = 45.0f;
  config.mirror_azimuth = 1;
  config.centering_dps = 4.0f;
  ht_refresh_params();
  EXPECT_EQ(state->tracking_range_deg, 180.0f);
  ht_process_block();
  EXPECT_EQ(state->tracking_range_deg, 45.0f);
  EXPECT_EQ(state->mirror_azimuth, 1);
  EXPECT_FLOAT_EQ(state->centering_deg, static_cast<float>(config.block_frames) * 4.0f / config.sample_rate);

  ht_serial_close();
  config.tracking_range_deg = 90.0f;
  ht_refresh_params();  // published while closed: the next open takes the config itself
  state = open(1);
  ht_process_block();
  EXPECT_EQ(state->tracking_range_deg, 180.0f);
}

// ==== Hand-off across threads ====

// Two writer threads (a tracker and the message thread), the audio thread and
// a display: the target each block takes is one written rotation whole, and
// so is every relative the display reads.
TEST(HeadTrackerHandoff, TargetsWrittenOnOtherThreadsArriveWhole) {
  ht_config config = httest::defaultConfig();
  config.skip_hardware = 1;
  config.tracking_range_deg = 180.0f;  // relative = target
  *ht_global_config() = config;
  ASSERT_EQ(ht_serial_open(), 0);
  constexpr int kSteps = 720;  // yaw k * 0.5° for k in 0..719
  auto written = [](int k) { return ht_quat_from_head_angles(0.5f * static_cast<float>(k), 0.0f, 0.0f); };
  auto isWritten = [&](const ht_quat& q) {
    double yaw = -httest::yawDeg(q);
    if (yaw < 0.0) yaw += 360.0;
    const int k = static_cast<int>(std::lround(yaw / 0.5)) % kSteps;
    const ht_quat w = written(k);
    return (q.w == w.w && q.x == w.x && q.y == w.y && q.z == w.z) ||
           (q.w == -w.w && q.x == -w.x && q.y == -w.y && q.z == -w.z);
  };
  std::atomic<bool> done{false};
  auto writer = [&](int first) {
    for (int k = first; !done.load(std::memory_order_relaxed); k = (k + 2) % kSteps) {
      ht_write_head_angles(0.5f * static_cast<float>(k), 0.0f, 0.0f);
    }
  };
  std::thread tracker(writer, 0), messages(writer, 1);
  std::atomic<int> badReads{0};
  std::thread display([&] {
    while (!done.load(std::memory_order_relaxed)) {
      if (!isWritten(ht_read_relative())) badReads.fetch_add(1);
    }
  });
  const ht_state* state = ht_global_state();
  int badTargets = 0;
  for (int block = 0; block < 20000; ++block) {
    ht_process_block();
    if (!isWritten(state->target)) ++badTargets;
  }
  done = true;
  tracker.join();
  messages.join();
  display.join();
  ht_serial_close();
  EXPECT_EQ(badTargets, 0);
  EXPECT_EQ(badReads.load(), 0);
}

// Parameters refreshed on the message thread while blocks run: each block
// works with one refreshed set whole.
TEST(HeadTrackerHandoff, RefreshedParametersArriveWhole) {
  ht_config config = httest::defaultConfig();
  config.skip_hardware = 1;
  *ht_global_config() = config;
  ASSERT_EQ(ht_serial_open(), 0);
  std::atomic<bool> done{false};
  std::thread messages([&] {
    for (int k = 0; !done.load(std::memory_order_relaxed); ++k) {
      ht_config& c = *ht_global_config();
      c.tracking_range_deg = k % 2 ? 60.0f : 30.0f;
      c.mirror_azimuth = k % 2;
      ht_refresh_params();
    }
  });
  const ht_state* state = ht_global_state();
  int mixed = 0;
  for (int block = 0; block < 20000; ++block) {
    ht_process_block();
    if ((state->tracking_range_deg == 60.0f) != (state->mirror_azimuth == 1)) ++mixed;
  }
  done = true;
  messages.join();
  ht_serial_close();
  EXPECT_EQ(mixed, 0);
}

}  // namespace
