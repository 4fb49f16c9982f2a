// The per-block step over a pipe in place of the serial port: frame parsing,
// the receive bound, the rate counters, the integration and the centring.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ht.h"
#include "ht_test_support.h"
#include "sim/serial_sensor.h"

namespace {

using Bytes = std::vector<uint8_t>;
using httest::of;
using httest::Q;

// A frame is 11 bytes: the start byte 0x55, the type, eight data bytes and a closing sum. The
// offsets used below (+2, +10, end - 1) rely on this layout.
Bytes frame(uint8_t type, const std::array<uint8_t, 8>& data) {
  const auto f = sim::SerialSensor::frame(type, data);
  return Bytes(f.begin(), f.end());
}

// Takes raw steps and passes on degrees per second: 1475 steps times 2000 / 32768 is 90.03 deg/s.
Bytes gyroFrame(int x, int y, int z) {
  auto data = sim::SerialSensor::rateData(
      {x * httest::kDegPerRawStep, y * httest::kDegPerRawStep, z * httest::kDegPerRawStep});
  return frame(0x52, data);
}

// The left operand is taken by value, so appending changes a copy and the frames joined in the
// tests stay intact.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each test gets its own pipe: what send() writes to fds_[1] is what the tracker reads as its
// port. A test calls openRecord() first, because state_ is null until then, and after that
// alternates send() with blocks.
class HeadTrackerOnPipe : public ::testing::Test {
 protected:
  ~HeadTrackerOnPipe() override {
    // The record goes first, while the pipe it reads from still exists. The path is cleared last
    // because it names a descriptor number that is no longer open.
    ht_serial_close();
    close(fds_[0]);
    close(fds_[1]);
    ht_set_serial_path(nullptr);
  }

  // Opens the record on the pipe's read end (no rate is sent: it would go
  // into the same pipe); the open's wait for data takes one frame.
  void openRecord(ht_config config) {
    config.rate_hz = 0;
    *ht_global_config() = config;
    // Must be queued before the open, which gives up with -1 when the port stays silent. Type 0x50
    // is not an angular rate, so it could not turn the head.
    send(frame(0x50, {}));
    ASSERT_EQ(ht_serial_open(), 0);
    state_ = ht_global_state();
    // A record opened with skip_hardware has fd 0, so a nonzero value shows that the pipe is
    // really in use.
    ASSERT_NE(state_->fd, 0);
  }

  // Writer and reader share one thread, so the bytes must fit into the pipe: a write to a full
  // pipe would block with nobody left to empty it.
  void send(const Bytes& bytes) {
    ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Sends nothing, so the blocks go on with the last rate received.
  void blocks(int n) {
    for (int i = 0; i < n; ++i) ht_process_block();
  }
  // One block with this angular rate frame (raw steps).
  void turnBlocks(int n, int x, int y, int z) {
    // The last rate stays in force after the loop. Tests that need the head at rest send a zero
    // rate frame next.
    for (int i = 0; i < n; ++i) {
      send(gyroFrame(x, y, z));
      ht_process_block();
    }
  }
  // Copies the eight bytes, so the result does not change with later blocks. A type without data
  // gives an empty vector, which equals no frame's data.
  Bytes slot(int type) const {
    const uint8_t* data = ht_frame_slot(state_, type);
    return data != nullptr ? Bytes(data, data + 8) : Bytes{};
  }
  // FIONREAD reports the unread bytes without taking them out of the pipe.
  int pending() {
    int bytes = 0;
    ioctl(fds_[0], FIONREAD, &bytes);
    return bytes;
  }

  int fds_[2] = {-1, -1};
  ht_state* state_ = nullptr;

  void SetUp() override {
    ASSERT_EQ(pipe(fds_), 0);
    ht_set_serial_path(("/proc/self/fd/" + std::to_string(fds_[0])).c_str());
    // The accumulator outlives a record, so a partial frame left by an earlier test would
    // otherwise be parsed in front of this test's bytes.
    ht_rx_count = 0;
  }
};

// ==== Frames ====

TEST_F(HeadTrackerOnPipe, ParserKeepsValidFramesAndSkipsTheRest) {
  // The cases share one record and depend on their order: the last two expect the slot to hold b
  // still, stored by the case before them.
  openRecord(httest::defaultConfig());
  const Bytes a = gyroFrame(1, 2, 3), b = gyroFrame(4, 5, 6), c = gyroFrame(7, 8, 9);
  const Bytes tailOfA(a.end() - 6, a.end());
  const Bytes withStartBytes = frame(0x52, {1, 0, 2, 0, 3, 0, 0x55, 0x55});
  struct Case {
    const char* label;
    Bytes stream;
    int gyroFrames;
    Bytes latestGyro;  // frame whose data the slot holds
    uint16_t left;     // bytes kept in the accumulator
  } cases[] = {
      {"start in mid-frame", tailOfA + b, 1, b, 0},
      {"garbage before a frame", Bytes{1, 2, 3, 0xAA, 0xFF, 0x54, 0x56} + c, 1, c, 0},
      {"wrong sum drops the frame",
       Bytes(a.begin(), a.end() - 1) + Bytes{static_cast<uint8_t>(a.back() ^ 1)} + b, 1, b, 0},
      // the stray start byte and ten bytes of a are dropped as one frame, so a is lost
      {"stray start byte costs 11 bytes", Bytes{0x55} + a + c, 1, c, 0},
      {"start bytes inside data", withStartBytes + b, 2, b, 0},
      {"foreign types are not stored", frame(0x59, {9, 9, 9, 9, 9, 9, 9, 9}) + frame(0x4F, {}), 0, b, 0},
      {"a partial frame waits", Bytes(c.begin(), c.begin() + 7), 0, b, 7},
  };
  // The last of these bytes is the sum of a, which the stray start byte case leaves over between
  // the dropped bytes and c.
  for (uint8_t byte : tailOfA) ASSERT_NE(byte, 0x55);  // the first case relies on it
  for (const Case& k : cases) {
    // The counter runs on from case to case, hence the difference. Seven cases are seven blocks of
    // the 23 in a second, so no reset falls between them.
    const int before = state_->second_gyro_frames;
    send(k.stream);
    ht_process_block();
    EXPECT_EQ(state_->second_gyro_frames - before, k.gyroFrames) << k.label;
    EXPECT_EQ(slot(0x52), Bytes(k.latestGyro.begin() + 2, k.latestGyro.begin() + 10)) << k.label;
    EXPECT_EQ(ht_rx_count, k.left) << k.label;
  }
  // Four bytes join the seven waiting ones and complete the 11.
  send(Bytes(c.begin() + 7, c.end()));  // the rest of the waiting frame
  ht_process_block();
  EXPECT_EQ(ht_rx_count, 0);
  EXPECT_EQ(slot(0x52), Bytes(c.begin() + 2, c.end() - 1));
}

TEST_F(HeadTrackerOnPipe, EveryTypeGoesToItsSlot) {
  openRecord(httest::defaultConfig());
  Bytes stream;
  // The type is both the first and the last data byte, so a wrong slot or a shifted copy shows in
  // the comparison.
  for (uint8_t t = 0x50; t <= 0x58; ++t) stream = stream + frame(t, {t, 1, 2, 3, 4, 5, 6, t});
  send(stream);
  ht_process_block();
  for (int t = 0x50; t <= 0x58; ++t) {
    EXPECT_EQ(slot(t), (Bytes{static_cast<uint8_t>(t), 1, 2, 3, 4, 5, 6, static_cast<uint8_t>(t)})) << t;
  }
  EXPECT_EQ(state_->second_gyro_frames, 1);
}

// Fault: each block read up to 2048 bytes into the 2000-byte accumulator that
// may hold 10 already. A read takes only what fits; the rest waits in the port.
TEST_F(HeadTrackerOnPipe, ABurstNeverFillsPastTheAccumulator) {
  openRecord(httest::defaultConfig());
  const Bytes first = gyroFrame(0, 0, 1);
  // Ten bytes are the longest partial frame, which leaves the least room for the next read.
  send(Bytes(first.begin(), first.begin() + 10));
  ht_process_block();
  ASSERT_EQ(ht_rx_count, 10);

  Bytes burst(first.begin() + 10, first.end());
  // 372 frames and the last byte of the first make 4093 bytes. With 10 of 2000 places taken, 1990
  // are read and 2103 stay in the pipe.
  const int frames = 4096 / 11;
  for (int i = 0; i < frames; ++i) burst = burst + gyroFrame(0, 0, i);
  send(burst);
  ht_process_block();
  EXPECT_EQ(pending(), static_cast<int>(burst.size()) - (HT_RX_BUFFER_BYTES - 10));
  EXPECT_LE(ht_rx_count, 10);
  while (pending() > 0) {
    ht_process_block();
    EXPECT_LE(ht_rx_count, 10);
  }
  EXPECT_EQ(state_->second_gyro_frames, 1 + frames);  // nothing lost
  EXPECT_EQ(ht_rx_count, 0);
}

// ==== Counters ====

TEST_F(HeadTrackerOnPipe, GyroFrameRateOfEachCompleteSecond) {
  openRecord(httest::defaultConfig());
  ASSERT_EQ(state_->blocks_per_second, 23);  // 48000 / 2048 = 23.4
  // Blocks 0, 2, ... 22 are twelve with three frames, the other eleven have one: 36 + 11 = 47. The
  // 0x51 frames must not count.
  for (int block = 0; block < 23; ++block) {
    for (int i = 0; i < (block % 2 == 0 ? 3 : 1); ++i) send(gyroFrame(0, 0, 0));
    send(frame(0x51, {}));
    ht_process_block();
  }
  EXPECT_EQ(state_->gyro_frame_rate, 12 * 3 + 11);
  EXPECT_EQ(ht_read_gyro_frame_rate(), 12 * 3 + 11);
  // The counters of the second restart with its last block, while block_count runs on.
  EXPECT_EQ(state_->second_blocks, 0);
  EXPECT_EQ(state_->second_gyro_frames, 0);
  EXPECT_EQ(state_->block_count, 23u);
  blocks(22);
  EXPECT_EQ(state_->gyro_frame_rate, 47);  // a sensor that stops shows 0 only after a complete second
  blocks(1);
  EXPECT_EQ(state_->gyro_frame_rate, 0);
  EXPECT_EQ(ht_read_gyro_frame_rate(), 0);
}

// The quotients are 23.44, 21.53, 46.88, 1.5 and 0.5. The last one tells this rounding from half
// to even, which would give 0.
TEST(HeadTrackerRecord, BlocksPerSecondRoundHalfAwayFromZero) {
  const struct {
    float sample_rate;
    int32_t block_frames;
    int32_t expected;
  } cases[] = {{48000.0f, 2048, 23},
               {44100.0f, 2048, 22},
               {96000.0f, 2048, 47},
               {3072.0f, 2048, 2},
               {1024.0f, 2048, 1}};
  for (const auto& c : cases) {
    ht_config config = httest::defaultConfig();
    // Without hardware the open needs no pipe, so this test does without the fixture.
    config.skip_hardware = 1;
    config.sample_rate = c.sample_rate;
    config.block_frames = c.block_frames;
    *ht_global_config() = config;
    ASSERT_EQ(ht_serial_open(), 0);
    EXPECT_EQ(ht_global_state()->blocks_per_second, c.expected) << c.sample_rate;
    EXPECT_FLOAT_EQ(ht_global_state()->block_seconds, c.block_frames / c.sample_rate);
    ht_serial_close();
  }
}

// ==== Integration ====

TEST_F(HeadTrackerOnPipe, IntegrationTurnsAtTheMeasuredRate) {
  // One block lasts 42.67 ms. The dead band of 1.5 deg/s lies between 24 steps (1.465) and 25
  // steps (1.526), and -20000 steps are 1221 deg/s, past the limit of 1000.
  const double dt = 2048.0 / 48000.0;
  const struct {
    const char* label;
    int x, y, z;
    float gyro_scale;
    std::array<double, 3> axis;
    double dps;  // expected rate about the axis
  } cases[] = {
      {"90 deg/s about z", 0, 0, 1475, 1.0f, {0, 0, 1}, 1475 * httest::kDegPerRawStep},
      {"about -x", -1000, 0, 0, 1.0f, {-1, 0, 0}, 1000 * httest::kDegPerRawStep},
      {"oblique", 300, 400, 0, 1.0f, {0.6, 0.8, 0}, 500 * httest::kDegPerRawStep},
      {"scaled", 0, 700, 0, 2.0f, {0, 1, 0}, 1400 * httest::kDegPerRawStep},
      {"just above the dead band", 0, 0, 25, 1.0f, {0, 0, 1}, 25 * httest::kDegPerRawStep},
      {"just below the dead band", 0, 0, 24, 1.0f, {0, 0, 1}, 0.0},
      {"above the limit turns at 180 deg/s", 0, 0, -20000, 1.0f, {0, 0, -1}, 180.0},
  };
  for (const auto& c : cases) {
    ht_config config = httest::defaultConfig();
    config.tracking_range_deg = 180.0f;  // no centring
    config.gyro_scale = c.gyro_scale;
    openRecord(config);
    send(gyroFrame(c.x, c.y, c.z));
    // The first block already integrates the frame it reads, so ten blocks make ten steps.
    blocks(10);  // the latest rate keeps being integrated
    // Each step q + ½ q ⊗ (0, ω) Δt, normalised, turns by 2 atan(|ω| Δt / 2).
    const double stepDeg = 2.0 * std::atan(c.dps * httest::kPi / 180.0 * dt / 2.0) * 180.0 / httest::kPi;
    // At 90.03 deg/s a step is about 3.840°, not the 3.841° of rate times time. Over ten steps
    // that would shift the quaternion by about 1.2e-4, far more than the tolerance.
    httest::expectQuat(state_->target, httest::rotation(c.axis, 10 * stepDeg), 2e-6, c.label);
    ht_serial_close();
    ht_rx_count = 0;
  }
}

// ==== Centring ====

TEST_F(HeadTrackerOnPipe, WithTheDefaultsTheCentreStaysBehindATurnAndHoldsOnTheWayBack) {
  openRecord(httest::defaultConfig());
  turnBlocks(10, 0, 0, 1550);  // about 40° at 94.6 deg/s
  // Stops the head at about 40.3°. The relative turn is held at the 30° range, so the centre has
  // been drawn along to about 10.3°.
  send(gyroFrame(0, 0, 0));
  blocks(2);
  const double headDeg = httest::yawDeg(state_->target);
  ASSERT_GT(headDeg, 39.0);
  EXPECT_NEAR(httest::yawDeg(state_->relative), 30.0, 1e-4);
  EXPECT_NEAR(httest::yawDeg(state_->center), headDeg - 30.0, 1e-4);
  httest::expectQuat(state_->relative, httest::rotation({0, 0, 1}, 30.0), 1e-6, "relative about z");

  const double centreDeg = httest::yawDeg(state_->center);
  // Five blocks back bring the head to about 20.2°. That is 9.8° from the centre and inside the
  // range, so the centre has no reason to move.
  turnBlocks(5, 0, 0, -1550);
  send(gyroFrame(0, 0, 0));
  blocks(1);
  const double backDeg = httest::yawDeg(state_->target);
  EXPECT_LT(backDeg, headDeg - 15.0);
  EXPECT_NEAR(httest::yawDeg(state_->center), centreDeg, 1e-4);
  EXPECT_NEAR(httest::yawDeg(state_->relative), backDeg - centreDeg, 1e-4);
}

TEST_F(HeadTrackerOnPipe, CentringMovesTheCentreTowardsTheHeadWithinItsBand) {
  ht_config config = httest::defaultConfig();
  config.centering_dps = 10.0f;
  config.centering_min_deg = 5.0f;
  // Keeps the range from moving the centre as well, so that only the centring acts.
  config.tracking_range_deg = 180.0f;
  openRecord(config);
  // 10 deg/s over one block is 0.427°.
  const double stepDeg = 2048.0 * 10.0 / 48000.0;
  ASSERT_FLOAT_EQ(state_->centering_deg, static_cast<float>(stepDeg));
  turnBlocks(5, 0, 0, -1500);  // about -20°
  send(gyroFrame(0, 0, 0));
  ht_process_block();
  double deviation = httest::yawDeg(state_->relative);
  ASSERT_LT(deviation, -15.0);
  // From at most 19.5° down to 5° takes about 34 steps, so 60 blocks also cover the rest that
  // follows. The expectation starts from the deviation just measured, so rounding errors do not
  // add up.
  for (int block = 0; block < 60; ++block) {
    ht_process_block();
    const double expected = deviation <= -5.0 ? deviation + stepDeg : deviation;  // above the band's floor
    EXPECT_NEAR(httest::yawDeg(state_->relative), expected, 2e-4) << block;
    deviation = httest::yawDeg(state_->relative);
  }
  // The last step starts at or below -5°, so it ends less than one step above it.
  EXPECT_GT(deviation, -5.0);
  EXPECT_LT(deviation, -5.0 + stepDeg);
}

TEST_F(HeadTrackerOnPipe, EnableZeroResetsInsteadOfTurning) {
  openRecord(httest::defaultConfig());
  turnBlocks(4, 1000, 0, 0);
  const ht_quat target = state_->target;
  // Switched on the open record, so the next block already sees it. The frames sent afterwards
  // must leave the counters at zero.
  state_->enable = 0;
  turnBlocks(3, 1000, 0, 0);
  EXPECT_EQ(state_->block_count, 0u);
  EXPECT_EQ(state_->second_blocks, 0);
  EXPECT_EQ(state_->second_gyro_frames, 0);
  // Tolerance 0.0 asks for the exact values, apart from a common sign.
  httest::expectQuat(state_->target, of(target), 0.0, "target kept");
  httest::expectQuat(state_->relative, of(target), 0.0, "relative");
  httest::expectQuat(state_->center, of(target), 0.0, "center");
}

TEST_F(HeadTrackerOnPipe, AppliedRotationInvertsAndMirrors) {
  ht_quat q;
  float sa = 0.0f, se = 0.0f;
  // Both signs start at 0, so the ones expected below must come from the call.
  ht_applied_rotation(&q, &sa, &se);  // no record
  httest::expectQuat(q, {1, 0, 0, 0}, 0.0, "identity");
  EXPECT_EQ(sa, 1.0f);
  EXPECT_EQ(se, 1.0f);

  ht_config config = httest::defaultConfig();
  config.mirror_azimuth = 1;
  config.tracking_range_deg = 180.0f;
  openRecord(config);
  // Turns about all three axes at once, so a sign missed on one component shows.
  turnBlocks(3, 200, 300, 600);
  ht_applied_rotation(&q, &sa, &se);
  const Q r = of(state_->relative);
  // The inverse of a unit quaternion is its conjugate. Mirroring shows only in the signs returned
  // beside it, not in the quaternion.
  httest::expectQuat(q, {r.w, -r.x, -r.y, -r.z}, 1e-6, "inverse");
  EXPECT_EQ(sa, -1.0f);
  EXPECT_EQ(se, 1.0f);
  // Changed on the record with no block in between: the next call reads the flags directly.
  state_->invert_rotation = 0;
  state_->mirror_elevation = 1;
  ht_applied_rotation(&q, &sa, &se);
  httest::expectQuat(q, r, 1e-6, "as is");
  EXPECT_EQ(se, -1.0f);
}

}  // namespace
