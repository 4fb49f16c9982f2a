// The head tracker against the simulated sensor on a pseudo-terminal, with
// audio blocks paced on the virtual clock.

#include <gtest/gtest.h>

#include <cmath>

#include "base/clock.h"
#include "ht.h"
#include "ht_test_support.h"
#include "sim/clock.h"
#include "sim/serial_sensor.h"

namespace {

class HeadTrackerOnSensor : public ::testing::Test {
 protected:
  HeadTrackerOnSensor() {
    base_sleep_us(700);  // blocks fall between the sensor's ticks, which lie on a 5 ms grid
    ht_set_serial_path(sensor_.path().c_str());
    *ht_global_config() = httest::defaultConfig();
    ht_rx_count = 0;
  }
  ~HeadTrackerOnSensor() override {
    ht_serial_close();
    ht_set_serial_path(nullptr);
  }

  // Audio blocks of 2048 frames at 48 kHz for about `seconds`.
  void play(double seconds) {
    const int blocks = static_cast<int>(std::lround(seconds * 48000.0 / 2048.0));
    for (int i = 0; i < blocks; ++i) {
      ht_process_block();
      ASSERT_LE(ht_rx_count, 10);
      base_sleep_us(42667);
    }
  }

  sim::VirtualClockScope clock_;
  base::ClockParticipant participant_;
  sim::SerialSensor sensor_;
};

TEST_F(HeadTrackerOnSensor, OpenSetsTheSensorRateThatTheCountersMeasure) {
  const std::pair<int32_t, int> rates[] = {{50, 50}, {7, 10}, {200, 200}};
  for (const auto& [configured, expected] : rates) {
    ht_global_config()->rate_hz = configured;
    ASSERT_EQ(ht_serial_open(), 0) << configured;
    EXPECT_EQ(ht_global_state()->rate_hz, expected);
    play(0.2);  // the sensor reads the command
    EXPECT_EQ(sensor_.rateHz(), expected);
    play(2.1);
    EXPECT_NEAR(ht_read_gyro_frame_rate(), expected * 23 * 2048 / 48000.0, 1.0) << configured;
    ht_serial_close();
  }
  const auto commands = sensor_.commands();
  ASSERT_EQ(commands.size(), 6u);
  EXPECT_EQ(commands[2], (std::array<uint8_t, 5>{0xFF, 0xAA, 0x69, 0x88, 0xB5}));
  EXPECT_EQ(commands[3], (std::array<uint8_t, 5>{0xFF, 0xAA, 0x03, 0x06, 0x00}));
}

TEST_F(HeadTrackerOnSensor, SilentSensorIsNotConnected) {
  sensor_.setSilent(true);
  const uint64_t start = base_clock_now_us();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ht_serial_open(), -1);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("unable to connect to device"), std::string::npos);
  EXPECT_EQ(base_clock_now_us() - start, 3000000u);
  EXPECT_EQ(ht_global_config()->state, nullptr);
}

TEST_F(HeadTrackerOnSensor, AFortyDegreeTurnLeavesTheCentreTenDegreesBehind) {
  ASSERT_EQ(ht_serial_open(), 0);
  play(0.5);
  sensor_.setProfile({{0.444, {0.0, 0.0, 90.0}}, {1.0, {0.0, 0.0, 0.0}}, {0.222, {0.0, 0.0, -90.0}}});
  play(1.2);
  const ht_state& state = *ht_global_state();
  const double headDeg = httest::yawDeg(state.target);
  // Frames every 20 ms, blocks every 42.7 ms: the turn is 40° to within a block's share.
  EXPECT_NEAR(headDeg, 40.0, 2.0);
  EXPECT_NEAR(httest::yawDeg(state.relative), 30.0, 1e-3);
  EXPECT_NEAR(httest::yawDeg(state.center), headDeg - 30.0, 1e-3);
  const double centreDeg = httest::yawDeg(state.center);
  play(0.8);  // back by about 20°
  EXPECT_NEAR(httest::yawDeg(state.target), headDeg - 20.0, 2.0);
  EXPECT_NEAR(httest::yawDeg(state.center), centreDeg, 1e-3);
  EXPECT_NEAR(httest::yawDeg(ht_read_relative()), httest::yawDeg(state.target) - centreDeg, 1e-3);
}

// With the sensor on its port the record takes no orientation from outside:
// head angles written meanwhile leave the target as the sensor set it.
TEST_F(HeadTrackerOnSensor, HeadAnglesFromOutsideLeaveTheSensorsTarget) {
  ASSERT_EQ(ht_serial_open(), 0);
  sensor_.setProfile({{0.444, {0.0, 0.0, 90.0}}});
  play(1.0);
  const ht_quat turned = ht_global_state()->target;
  ASSERT_NEAR(httest::yawDeg(turned), 40.0, 2.0);
  ht_write_head_angles(-60.0f, 20.0f, 0.0f);
  play(0.3);
  httest::expectQuat(ht_global_state()->target, httest::of(turned), 1e-6);
}

// Every fault of the line costs at most the frames it touches: the turn still
// comes out whole and the accumulator never holds more than a partial frame.
TEST_F(HeadTrackerOnSensor, LineFaultsLoseOnlyTheFramesTheyTouch) {
  ASSERT_EQ(ht_serial_open(), 0);
  play(0.5);
  sensor_.setProfile({{1.0, {0.0, 45.0, 0.0}}});
  sensor_.startMidFrame();
  play(0.1);
  sensor_.injectGarbage(300);
  play(0.1);
  sensor_.corruptChecksums(3);
  play(0.1);
  sensor_.putStartBytesInData(5);
  play(0.1);
  sensor_.injectForeignType(0x60);
  play(0.1);
  sensor_.injectBurst(4200);
  play(1.0);
  const ht_state& state = *ht_global_state();
  // A lost frame leaves the previous rate in force, which is the same here.
  httest::expectQuat(state.target, httest::rotation({0, 1, 0}, 45.0), 0.02, "pitch turn");
  EXPECT_EQ(sensor_.rateHz(), 50);
}

}  // namespace
