/* A synthetic room: known impulse responses of every (microphone position,
 * loudspeaker) pair, recordings made by convolving the library's excitation
 * with them (FFTW, double precision), then submission, truncation and
 * calibration against the known delays, gains and polarities. */

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cal_test_support.h"

using caltest::CalPair;
using caltest::initParams;

using caltest::kRoom;
using caltest::kRoomMics;
using caltest::kRoomSpks;
using caltest::Room;
using caltest::roomDelaySamples;

namespace {

constexpr int kMics = kRoomMics;
constexpr int kSpks = kRoomSpks;

int peakOf(const CalPair& pair, int mic, int spk) {
  const float* ir = pair.buffers.ir[mic][spk];
  const int n = pair.state.fft_seg.n;
  return static_cast<int>(
      std::max_element(ir, ir + n, [](float a, float b) { return std::fabs(a) < std::fabs(b); }) - ir);
}

class CalRoom : public testing::TestWithParam<float> {
 protected:
  void SetUp() override {
    fs_ = GetParam();
    ASSERT_EQ(pair_.init(initParams(fs_, kMics, kSpks)), 0);
  }
  int ms1() const { return static_cast<int>(std::lround(0.001 * fs_)); }
  /* The start is taken 1 ms before the peak of the response low-passed at
   * 4 kHz, which lags the raw peak by the filter's group delay (< 0.1 ms). */
  void expectStartAtOffset(int raw_peak) const {
    const int low_passed_peak = pair_.state.ir_offset + ms1();
    EXPECT_LE(raw_peak, low_passed_peak);
    EXPECT_GE(raw_peak, low_passed_peak - static_cast<int>(0.0001 * fs_));
  }

  float fs_ = 0.0f;
  CalPair pair_;
};

}  // namespace

TEST_P(CalRoom, DelaysGainsAndPolarityPerPosition) {
  caltest::measureRoom(pair_.state, pair_.buffers, kRoom);
  ASSERT_EQ(cal_truncaterirs(&pair_.state, 1, ~0ull, 0, 0, &pair_.buffers), 0);

  for (int mic = 0; mic < kMics; ++mic) {
    /* The earliest direct sound of each position starts at ir_offset, 1 ms
     * before its peak; the others keep their distance to it. */
    int earliest = kSpks;
    for (int spk = 0; spk < kSpks; ++spk) {
      if (earliest == kSpks || kRoom.delay_ms[mic][spk] < kRoom.delay_ms[mic][earliest]) earliest = spk;
    }
    expectStartAtOffset(peakOf(pair_, mic, earliest));
    for (int spk = 0; spk < kSpks; ++spk) {
      const int distance =
          roomDelaySamples(kRoom, mic, spk, fs_) - roomDelaySamples(kRoom, mic, earliest, fs_);
      EXPECT_EQ(peakOf(pair_, mic, spk) - peakOf(pair_, mic, earliest), distance) << mic << "," << spk;
    }
  }

  ASSERT_EQ(cal_calibrate(&pair_.state, &pair_.buffers, 1), 0);
  const CalBuffers& b = pair_.buffers;
  int min_delay = 0;
  float max_ratio = 1.0f;
  for (int mic = 0; mic < kMics; ++mic) {
    for (int spk = 0; spk < kSpks; ++spk) {
      SCOPED_TRACE(testing::Message() << "position " << mic << ", loudspeaker " << spk);
      const int delay = roomDelaySamples(kRoom, mic, spk, fs_) - roomDelaySamples(kRoom, mic, 0, fs_);
      const double ratio = std::fabs(kRoom.gain[mic][spk] / kRoom.gain[mic][0]);
      EXPECT_NEAR(b.delay[mic][spk], delay, 1);
      EXPECT_NEAR(b.gain_ratio[mic][spk] / ratio, 1.0, 0.01);
      EXPECT_EQ(b.inverted[mic][spk], kRoom.gain[mic][spk] < 0 ? 1 : 0);
      min_delay = std::min(min_delay, b.delay[mic][spk]);
      max_ratio = std::max(max_ratio, b.gain_ratio[mic][spk]);
    }
  }
  EXPECT_EQ(b.min_delay, min_delay);
  EXPECT_LT(b.min_delay, 0);
  EXPECT_EQ(b.max_gain_ratio, max_ratio);
  EXPECT_EQ(b.calibrated, 1);
}

TEST_P(CalRoom, EachResponseOnItsOwnAndNoCalibration) {
  caltest::measureRoom(pair_.state, pair_.buffers, kRoom);
  ASSERT_EQ(cal_truncaterirs(&pair_.state, 2, ~0ull, 0, 0, &pair_.buffers), 0);
  for (int mic = 0; mic < kMics; ++mic) {
    for (int spk = 0; spk < kSpks; ++spk) {
      expectStartAtOffset(peakOf(pair_, mic, spk));
    }
  }
  ASSERT_EQ(cal_calibrate(&pair_.state, &pair_.buffers, 2), 0);
  for (int mic = 0; mic < kMics; ++mic) {
    for (int spk = 0; spk < kSpks; ++spk) {
      EXPECT_EQ(pair_.buffers.delay[mic][spk], 0);
      EXPECT_EQ(pair_.buffers.gain_ratio[mic][spk], 1.0f);
    }
  }
  EXPECT_EQ(pair_.buffers.max_gain_ratio, 1.0f);
  EXPECT_EQ(pair_.buffers.min_delay, 0);
}

TEST_P(CalRoom, OneShiftForAllPositionsKeepsTheirDistances) {
  caltest::measureRoom(pair_.state, pair_.buffers, kRoom);
  int before[kMics][kSpks];
  for (int mic = 0; mic < kMics; ++mic) {
    for (int spk = 0; spk < kSpks; ++spk) before[mic][spk] = peakOf(pair_, mic, spk);
  }
  /* Loudspeakers 0 and 2 only; loudspeaker 1 stays where it was. */
  ASSERT_EQ(cal_truncaterirs(&pair_.state, 0, 0b101, 0, 0, &pair_.buffers), 0);
  const int shift = peakOf(pair_, 0, 0) - before[0][0];
  for (int mic = 0; mic < kMics; ++mic) {
    EXPECT_EQ(peakOf(pair_, mic, 0) - before[mic][0], shift);
    EXPECT_EQ(peakOf(pair_, mic, 2) - before[mic][2], shift);
    EXPECT_EQ(peakOf(pair_, mic, 1), before[mic][1]);
    EXPECT_EQ(pair_.buffers.peak_pos[mic][1], 0); /* not processed */
  }
  /* The earliest masked direct sound over both positions starts at ir_offset. */
  expectStartAtOffset(peakOf(pair_, 0, 0));
}

INSTANTIATE_TEST_SUITE_P(Rates, CalRoom, testing::Values(44100.0f, 48000.0f, 96000.0f),
                         [](const testing::TestParamInfo<float>& info) {
                           return "fs" + std::to_string(static_cast<int>(info.param));
                         });

TEST(CalCalibrate, SubwoofersLoudAndLateLoudspeakers) {
  CalInitParams p = initParams(48000.0f, 1, kSpks);
  p.lfe_mask = 0b100;
  CalPair pair;
  ASSERT_EQ(pair.init(p), 0);
  /* Loudspeaker 1 is 30 dB louder and 5 ms later than loudspeaker 0. */
  const Room loud = {{{2.0, 7.0, 3.0}, {}}, {{0.02, 0.02 * 31.62, 0.5}, {}}};
  for (int spk = 0; spk < kSpks; ++spk) {
    const int len = pair.state.segment_len;
    const std::vector<float> excitation(pair.buffers.excitation, pair.buffers.excitation + len);
    std::vector<double> h(static_cast<size_t>(roomDelaySamples(loud, 0, spk, 48000.0)), 0.0);
    h.push_back(loud.gain[0][spk]);
    const std::vector<float> recording = caltest::convolve(excitation, h, static_cast<size_t>(len));
    ASSERT_EQ(cal_submitresponses(&pair.state, &pair.buffers, nullptr, nullptr, recording.data(), len, 0.0f,
                                  0, spk, 0),
              0);
  }
  ASSERT_EQ(cal_truncaterirs(&pair.state, 1, 0b011, 0, 0, &pair.buffers), 0);
  /* More than ten times louder: it sets the start although it is later. */
  EXPECT_EQ(pair.buffers.peak_pos[0][1] - pair.buffers.peak_pos[0][0], 240);
  EXPECT_NEAR(peakOf(pair, 0, 1), pair.state.ir_offset + 48, 3);
  EXPECT_EQ(peakOf(pair, 0, 1) - peakOf(pair, 0, 0), 240);

  ASSERT_EQ(cal_calibrate(&pair.state, &pair.buffers, 1), 0);
  EXPECT_EQ(pair.buffers.gain_ratio[0][1], 10.0f); /* limited */
  EXPECT_NEAR(pair.buffers.delay[0][1], 240, 1);
  EXPECT_EQ(pair.buffers.delay[0][2], 0); /* the subwoofer is not compared */
  EXPECT_EQ(pair.buffers.gain_ratio[0][2], 1.0f);
  EXPECT_EQ(pair.buffers.max_gain_ratio, 10.0f);
}

TEST(CalCalibrate, ShortSegmentKeepsTheWindowsInsideTheResponse) {
  /* 0.1 s of sweep: both windows after ir_offset reach past the buffer. */
  CalPair pair;
  ASSERT_EQ(pair.init(initParams(48000.0f, 1, 2, 0.1, 0.0, 50.0f)), 0);
  ASSERT_GT(pair.state.delay_win_start + pair.state.delay_win_len, pair.state.fft_seg.n);
  const int len = pair.state.segment_len;
  const std::vector<float> excitation(pair.buffers.excitation, pair.buffers.excitation + len);
  for (int spk = 0; spk < 2; ++spk) {
    ASSERT_EQ(cal_submitresponses(&pair.state, &pair.buffers, nullptr, nullptr, excitation.data(), len, 0.0f,
                                  0, spk, 0),
              0);
  }
  ASSERT_EQ(cal_truncaterirs(&pair.state, 1, ~0ull, 0, 0, &pair.buffers), 0);
  ASSERT_EQ(cal_calibrate(&pair.state, &pair.buffers, 1), 0);
  EXPECT_EQ(pair.buffers.calibrated, 1);
  EXPECT_NEAR(pair.buffers.gain_ratio[0][1], 1.0f, 1e-3f);
}
