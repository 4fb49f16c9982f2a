// Opening the serial port, the wait for the sensor and the rate commands,
// over a pipe in place of the port; waits run on the virtual clock.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "ht.h"
#include "ht_test_support.h"
#include "sim/clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

class HeadTrackerSerial : public ::testing::Test {
 protected:
  HeadTrackerSerial() {
    EXPECT_EQ(pipe(fds_), 0);
    ht_set_serial_path(("/proc/self/fd/" + std::to_string(fds_[0])).c_str());
    *ht_global_config() = httest::defaultConfig();
  }
  ~HeadTrackerSerial() override {
    ht_serial_close();
    close(fds_[0]);
    close(fds_[1]);
    ht_set_serial_path(nullptr);
    ht_rx_count = 0;
  }

  Bytes drain() {
    Bytes bytes(4096);
    const ssize_t got = read(fds_[0], bytes.data(), bytes.size());
    bytes.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return bytes;
  }

  sim::VirtualClockScope clock_;
  int fds_[2] = {-1, -1};
};

TEST_F(HeadTrackerSerial, SetRateSendsUnlockPausesAndSendsTheCode) {
  const struct {
    int32_t rate_hz;
    uint8_t code;
    int32_t stored_hz;
  } table[] = {{1, 0x03, 1},   {2, 0x04, 2},     {5, 0x05, 5},     {10, 0x06, 10}, {20, 0x07, 20},
               {50, 0x08, 50}, {100, 0x09, 100}, {200, 0x0B, 200}, {7, 0x06, 10},  {0, 0x06, 10}};
  ht_state state{};
  state.fd = fds_[1];
  for (const auto& row : table) {
    ht_global_config()->rate_hz = row.rate_hz;
    const uint64_t start = base_clock_now_us();
    ht_serial_set_rate(&state);
    EXPECT_EQ(base_clock_now_us() - start, 200000u) << row.rate_hz;
    EXPECT_EQ(drain(), (Bytes{0xFF, 0xAA, 0x69, 0x88, 0xB5, 0xFF, 0xAA, 0x03, row.code, 0x00}))
        << row.rate_hz;
    EXPECT_EQ(ht_global_config()->rate_hz, row.stored_hz) << row.rate_hz;
  }
}

TEST_F(HeadTrackerSerial, OpenReadsTheSensorAndSendsTheRate) {
  const Bytes hello(30, 0x21);
  ASSERT_EQ(write(fds_[1], hello.data(), hello.size()), 30);
  ht_global_config()->rate_hz = 7;
  testing::internal::CaptureStdout();
  ASSERT_EQ(ht_serial_open(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "tracker rate = 10\n");
  const ht_state* state = ht_global_state();
  EXPECT_EQ(ht_global_config()->state, state);
  EXPECT_EQ(state->rate_hz, 10);
  EXPECT_EQ(ht_global_config()->rate_hz, 10);
  EXPECT_EQ(ht_rx_count, 0);  // the bytes of the wait were discarded
  // The port is the pipe's read end opened for writing too: the commands land in it.
  EXPECT_EQ(drain(), (Bytes{0xFF, 0xAA, 0x69, 0x88, 0xB5, 0xFF, 0xAA, 0x03, 0x06, 0x00}));
}

TEST_F(HeadTrackerSerial, SilentSensorGivesUpAfterFourReadsASecondApart) {
  const uint64_t start = base_clock_now_us();
  testing::internal::CaptureStderr();
  EXPECT_EQ(ht_serial_open(), -1);
  const std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(base_clock_now_us() - start, 3000000u);
  EXPECT_NE(messages.find("read 0 bytes from device ...\n\n"), std::string::npos) << messages;
  EXPECT_NE(messages.find("\nunable to connect to device\n\n"), std::string::npos) << messages;
  EXPECT_EQ(ht_global_config()->state, nullptr);
}

TEST_F(HeadTrackerSerial, DataBeforeTheLastWaitReadIsEnough) {
  // Nothing for three reads; the sensor starts during the third pause. Both
  // threads take part in virtual time, so the pause order is that of real time.
  base::ClockParticipant participant;
  std::promise<void> joined;
  std::thread sensor([this, &joined] {
    base::ClockParticipant sensorParticipant;
    joined.set_value();
    base_sleep_ms(2500);
    const Bytes frame(11, 0x21);
    EXPECT_EQ(write(fds_[1], frame.data(), frame.size()), 11);
  });
  joined.get_future().wait();
  ht_global_config()->rate_hz = 0;
  EXPECT_EQ(ht_serial_open(), 0);
  EXPECT_EQ(base_clock_now_us(), 3000000u);
  sensor.join();
}

TEST_F(HeadTrackerSerial, MissingPortIsRefused) {
  ht_set_serial_path("/nonexistent/tty.sensor");
  testing::internal::CaptureStderr();
  EXPECT_EQ(ht_serial_open(), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error opening /nonexistent/tty.sensor: No such file or directory\n");
  EXPECT_EQ(ht_global_config()->state, nullptr);
}

TEST_F(HeadTrackerSerial, WithoutHardwareNothingIsOpenedOrRead) {
  const Bytes pending(20, 0x55);
  ASSERT_EQ(write(fds_[1], pending.data(), pending.size()), 20);
  ht_global_config()->skip_hardware = 1;
  ASSERT_EQ(ht_serial_open(), 0);
  const ht_state* state = ht_global_state();
  EXPECT_EQ(state->fd, 0);
  EXPECT_EQ(state->rate_hz, 0);
  ht_process_block();
  EXPECT_EQ(drain(), pending);
  EXPECT_EQ(state->block_count, 1u);
  EXPECT_EQ(ht_rx_count, 0);
}

// The accumulator outlives a playback: a frame cut by the stop completes in the next.
TEST_F(HeadTrackerSerial, BytesLeftFromTheLastPlaybackAreParsedFirst) {
  ht_rx_count = 5;
  const uint8_t start[5] = {0x55, 0x52, 10, 0, 20};
  std::copy(start, start + 5, ht_rx_buffer);
  const Bytes rest = {0, 30, 0, 0, 0, static_cast<uint8_t>(0x55 + 0x52 + 60)};
  ASSERT_EQ(write(fds_[1], Bytes(11, 0x21).data(), 11), 11);  // taken by the wait
  ht_global_config()->rate_hz = 0;
  ASSERT_EQ(ht_serial_open(), 0);
  ASSERT_EQ(write(fds_[1], rest.data(), rest.size()), 6);
  ht_process_block();
  EXPECT_EQ(ht_global_state()->second_gyro_frames, 1);
  const uint8_t* rates = ht_frame_slot(ht_global_state(), 0x52);
  ASSERT_NE(rates, nullptr);
  EXPECT_EQ(rates[4], 30);
}

}  // namespace
