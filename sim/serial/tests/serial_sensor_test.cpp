/*
 * Drives the simulated sensor from the program's end of its pseudo-terminal in virtual time. The
 * test thread takes part in the clock, so time passes only while it sleeps, and the bytes read
 * after each sleep can be counted exactly. Commands are written as raw bytes, faults are injected
 * through the sensor object, and frames are checked by their sums.
 */
#include "sim/serial_sensor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <vector>

#include "base/clock.h"
#include "sim/clock.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The program's end of the pseudo-terminal, raw and non-blocking, with the
// test taking part in virtual time.
class SensorLink : public ::testing::Test {
 protected:
  SensorLink() : fd_(open(sensor_.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
    termios raw{};
    tcgetattr(fd_, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd_, TCSANOW, &raw);
    base_sleep_us(500);  // reads fall between the sensor's ticks, which lie on a 5 ms grid
  }
  // Runs before the members are destroyed, so the test's descriptor closes while the sensor is
  // still alive.
  ~SensorLink() override { close(fd_); }

  // What arrived during the next `ms` milliseconds.
  Bytes receive(uint32_t ms) {
    // The sleep is what lets the sensor run. It waits for delivery within each tick, so the reads
    // below find the bytes of every tick in the interval.
    base_sleep_ms(ms);
    Bytes bytes;
    uint8_t chunk[4096];
    ssize_t got;
    while ((got = read(fd_, chunk, sizeof chunk)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    return bytes;
  }

  // A failed ASSERT here returns from send only; the calling test goes on.
  void send(const Bytes& bytes) {
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  // Frames found at frame boundaries from `at` on: (type, data) of each whose sum matches.
  static std::vector<std::pair<uint8_t, Bytes>> frames(const Bytes& bytes, size_t at = 0) {
    std::vector<std::pair<uint8_t, Bytes>> found;
    // Moves in fixed steps of 11 and never searches for a start byte, so callers must skip any
    // prefix through `at`. An incomplete frame at the end is ignored.
    for (; at + 11 <= bytes.size(); at += 11) {
      unsigned sum = 0;
      for (size_t i = 0; i < 10; ++i) sum += bytes[at + i];
      if (bytes[at] == 0x55 && (sum & 0xFF) == bytes[at + 10]) {
        found.emplace_back(bytes[at + 1], Bytes(bytes.begin() + static_cast<long>(at) + 2,
                                                bytes.begin() + static_cast<long>(at) + 10));
      }
    }
    return found;
  }

  static int gyroFrames(const Bytes& bytes) {
    int n = 0;
    for (const auto& f : frames(bytes)) n += f.first == 0x52;
    return n;
  }

  // The order of these members matters. The clock comes first and the sensor is created with the
  // test already taking part; destruction runs the other way, so the sensor's thread ends before
  // the clock goes.
  sim::VirtualClockScope clock_;
  base::ClockParticipant participant_;
  sim::SerialSensor sensor_;
  int fd_;
};

TEST_F(SensorLink, StreamsThreeFrameTypesAtTenHertzUntilTheRateIsSet) {
  const Bytes second = receive(1000);
  // Ten ticks of three 11-byte frames.
  ASSERT_EQ(second.size(), 10u * 33u);
  const auto found = frames(second);
  ASSERT_EQ(found.size(), 30u);
  for (size_t i = 0; i < found.size(); ++i) EXPECT_EQ(found[i].first, 0x51 + i % 3) << i;

  send({0xFF, 0xAA, 0x03, 0x08, 0x00});  // set rate without unlock: ignored
  EXPECT_EQ(gyroFrames(receive(1000)), 10);
  send({0xFF, 0xAA, 0x69, 0x88, 0xB5});
  // The sensor looks for commands every 10 ms, so unlock and set rate are read in different turns
  // and the unlock has to last between them.
  base_sleep_ms(200);
  send({0xFF, 0xAA, 0x03, 0x08, 0x00});
  // Gives the sensor time to read the command and drops the frames around the change, so the next
  // second holds 50 Hz only.
  receive(100);
  EXPECT_EQ(sensor_.rateHz(), 50);
  EXPECT_EQ(gyroFrames(receive(1000)), 50);
  // The set-rate command that was ignored is listed as well.
  EXPECT_EQ(sensor_.commands().size(), 3u);
}

TEST_F(SensorLink, RateCodesOfTheTable) {
  const std::pair<uint8_t, int> table[] = {{0x03, 1},  {0x04, 2},  {0x05, 5},   {0x06, 10},
                                           {0x07, 20}, {0x08, 50}, {0x09, 100}, {0x0B, 200}};
  for (const auto& [code, rate] : table) {
    // Both commands arrive in one write, so the sensor must find the second directly behind the
    // first.
    send({0xFF, 0xAA, 0x69, 0x88, 0xB5, 0xFF, 0xAA, 0x03, code, 0x00});
    // Covers two command polls of 10 ms, which continue at that pace even at 1 Hz.
    receive(20);
    EXPECT_EQ(sensor_.rateHz(), rate) << static_cast<int>(code);
  }
  send({0xFF, 0xAA, 0x69, 0x88, 0xB5, 0xFF, 0xAA, 0x03, 0x0A, 0x00});  // not in the table
  receive(20);
  // Still the rate from the last row of the table.
  EXPECT_EQ(sensor_.rateHz(), 200);
}

TEST_F(SensorLink, AngularRatesFollowTheProfile) {
  receive(1000);
  // The segments end at 0.45 s and 0.95 s, halfway between ticks, so the 0.5 ms offset of the test
  // cannot move a tick into another segment: 4 ticks fall in the first, 5 in the second and 6
  // after them.
  sensor_.setProfile({{0.45, {0.0, 0.0, 90.0}}, {0.5, {-30.0, 10.0, 0.0}}});
  const Bytes bytes = receive(1500);
  std::vector<std::array<int, 3>> rates;
  for (const auto& [type, data] : frames(bytes)) {
    if (type != 0x52) continue;
    std::array<int, 3> raw{};
    // The cast to int16_t restores the sign: bytes 14 FE form 0xFE14, which is -492.
    for (size_t a = 0; a < 3; ++a) raw[a] = static_cast<int16_t>(data[2 * a] | (data[2 * a + 1] << 8));
    rates.push_back(raw);
  }
  ASSERT_EQ(rates.size(), 15u);
  // Ticks at 0.1 .. 1.5 s after the profile's start: 90 deg/s is 1474.56 steps.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(rates[i], (std::array<int, 3>{0, 0, 1475})) << i;
  // -30 deg/s is -491.52 steps and 10 deg/s is 163.84, both rounded to the nearest.
  for (size_t i = 4; i < 9; ++i) EXPECT_EQ(rates[i], (std::array<int, 3>{-492, 164, 0})) << i;
  for (size_t i = 9; i < 15; ++i) EXPECT_EQ(rates[i], (std::array<int, 3>{0, 0, 0})) << i;
}

TEST_F(SensorLink, InjectedFaultsPrecedeTheNextTicksFrames) {
  receive(1000);
  struct Case {
    const char* label;
    void (*inject)(sim::SerialSensor&);
    size_t prefix;      // bytes before the tick's frames
    size_t goodFrames;  // frames with a correct sum after the prefix
  } cases[] = {
      {"mid-frame", [](sim::SerialSensor& s) { s.startMidFrame(); }, 6, 3},
      {"garbage", [](sim::SerialSensor& s) { s.injectGarbage(40); }, 40, 3},
      {"bad sums", [](sim::SerialSensor& s) { s.corruptChecksums(2); }, 0, 1},
  };
  // Two bad sums hit the 0x51 and 0x52 frames, which leaves only 0x53 good. The mid-frame tail is
  // five zeros and the sum 0xA7, as the rate is 0 here.
  for (const Case& c : cases) {
    c.inject(sensor_);
    // Exactly one tick at 10 Hz.
    const Bytes tick = receive(100);
    ASSERT_EQ(tick.size(), c.prefix + 33) << c.label;
    for (size_t i = 0; i < c.prefix; ++i) EXPECT_NE(tick[i], 0x55) << c.label << " byte " << i;
    EXPECT_EQ(frames(tick, c.prefix).size(), c.goodFrames) << c.label;
  }

  sensor_.injectForeignType(0x61);
  const auto withForeign = frames(receive(100));
  ASSERT_EQ(withForeign.size(), 4u);
  EXPECT_EQ(withForeign[0].first, 0x61);

  sensor_.putStartBytesInData(1);
  const auto withStartBytes = frames(receive(100));
  ASSERT_EQ(withStartBytes.size(), 3u);
  // Index 1 is the angular-rate frame. It is found only if its sum matches, so the sum must cover
  // the replaced bytes.
  EXPECT_EQ(withStartBytes[1].second[6], 0x55);
  EXPECT_EQ(withStartBytes[1].second[7], 0x55);

  sensor_.injectBurst(4096);
  const Bytes burst = receive(100);
  EXPECT_GE(burst.size(), 4096u);
  // Holds only if every 11-byte step is a good frame, so nothing was lost or shifted although the
  // burst exceeds the 4 KB line buffer.
  EXPECT_EQ(frames(burst).size() * 11, burst.size());

  sensor_.setSilent(true);
  EXPECT_TRUE(receive(3000).empty());
}

}  // namespace
