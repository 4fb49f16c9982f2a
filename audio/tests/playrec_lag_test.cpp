// The two-pass drift measurement on hand-made recordings, and on a run
// through the simulated sound card whose input clock drifts.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/clock.h"
#include "playrec.h"
#include "playrec_test_support.h"
#include "sim/clock.h"
#include "sim/room.h"
#include "sim/sound_card.h"
#include "testsupport/signals.h"

namespace {

using playrec_test::freshMainState;

constexpr int kRange = 480;

// The main state as after a run with both flags: room for two passes.
PlayrecState& twoPassRecording(int64_t frames, int channels,
                               int flags = PLAYREC_SPLIT_STREAMS | PLAYREC_REPEAT) {
  PlayrecState& s = freshMainState();
  EXPECT_EQ(playrec_setup_playback_from_buffer(&s, nullptr, frames, channels, 48000.0f, 0.0f), 0);
  EXPECT_EQ(playrec_setup_recording(-1, channels, 0, flags, 48000.0f), 0);
  return s;
}

std::vector<float> noise(size_t n, uint32_t seed) { return testsupport::gaussianNoise(seed, n, 0.25f); }

// Writes two passes of one signal z: the first pass frame f is z[f + 480],
// the second z[f + 480 + lag], so the second runs `lag` frames ahead.
void writePasses(PlayrecState& s, const std::vector<float>& z, int lag) {
  const int64_t c = s.rec_channels;
  const int64_t frames = s.rec_frames / 2;
  float* second = s.rec_buffer + frames * c;
  for (int64_t f = 0; f < frames; ++f)
    for (int64_t ch = 0; ch < c; ++ch) {
      s.rec_buffer[f * c + ch] = z[static_cast<size_t>((f + kRange) * c + ch)];
      second[f * c + ch] = z[static_cast<size_t>((f + kRange + lag) * c + ch)];
    }
}

struct LagCase {
  int lag;
  int channels;
};

class PlayrecLag : public ::testing::TestWithParam<LagCase> {};

TEST_P(PlayrecLag, FindsTheLagAndReportsDriftLagAndError) {
  const auto [lag, channels] = GetParam();
  const int64_t frames = 4000;
  PlayrecState& s = twoPassRecording(frames, channels);
  writePasses(s, noise(static_cast<size_t>((frames + 2 * kRange) * channels), 7), lag);
  // An independent disturbance of the second pass at -40 dB sets the error.
  const std::vector<float> disturbance = noise(static_cast<size_t>(frames * channels), 99);
  double signalEnergy = 0.0;
  double disturbanceEnergy = 0.0;
  for (int64_t k = 0; k < frames * channels; ++k) {
    const float d = 0.01f * disturbance[static_cast<size_t>(k)];
    s.rec_buffer[frames * channels + k] += d;
    signalEnergy += double{s.rec_buffer[k]} * s.rec_buffer[k];
    disturbanceEnergy += double{d} * d;
  }

  float errorDb = 0.0f;
  float ppm = 0.0f;
  float ms = 0.0f;
  ASSERT_EQ(playrec_measure_lag(static_cast<int32_t>(frames * channels), &errorDb, &ppm, &ms), 0);
  EXPECT_EQ(ppm, std::round(lag * 1e6 / frames));
  EXPECT_NEAR(ms, std::round(lag / 48.0 * 10.0) / 10.0, 1e-6);
  EXPECT_NEAR(errorDb, 10.0 * std::log10(disturbanceEnergy / signalEnergy), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Lags, PlayrecLag,
                         ::testing::Values(LagCase{0, 1}, LagCase{-7, 1}, LagCase{13, 2}, LagCase{479, 1},
                                           LagCase{-479, 2}),
                         [](const ::testing::TestParamInfo<LagCase>& info) {
                           const int lag = info.param.lag;
                           return (lag < 0 ? "minus" : "") + std::to_string(std::abs(lag)) + "frames" +
                                  std::to_string(info.param.channels) + "channels";
                         });

// Hand-worked: four segments of 1000 frames, lag 10 frames: segment i is
// delayed by roundf(2 i 1000 / 8000 * 10) = 0, 3 (2.5 rounds away), 5 and 8 (7.5).
TEST(PlayrecLagCompensation, ShiftsEachSegmentByItsShareOfTheLag) {
  const int64_t frames = 4000;
  PlayrecState& s = twoPassRecording(frames, 1);
  writePasses(s, noise(frames + 2 * kRange, 3), 10);
  const std::vector<float> first(s.rec_buffer, s.rec_buffer + frames);

  ASSERT_EQ(playrec_measure_lag(1000, nullptr, nullptr, nullptr), 0);
  const int64_t delays[4] = {0, 3, 5, 8};
  for (int64_t j = 0; j < frames; ++j) {
    ASSERT_EQ(s.rec_buffer[frames + j], first[static_cast<size_t>(j)]) << j;
    const int64_t k = j - delays[j / 1000];
    ASSERT_EQ(s.rec_buffer[j], k >= 0 ? first[static_cast<size_t>(k)] : 0.0f) << j;
  }
}

TEST(PlayrecLagFailure, RefusesRunsWithoutBothFlagsAndSegmentsThatDoNotDivideThePass) {
  for (int flags : {0, PLAYREC_SPLIT_STREAMS, PLAYREC_REPEAT}) {
    twoPassRecording(2000, 1, flags);
    EXPECT_EQ(playrec_measure_lag(1000, nullptr, nullptr, nullptr), -1) << flags;
  }
  PlayrecState& s = twoPassRecording(2000, 2);
  for (int32_t segment : {0, -4000, 3000, 4001})
    EXPECT_EQ(playrec_measure_lag(segment, nullptr, nullptr, nullptr), -4);
  EXPECT_EQ(s.done, 0);
}

// A best lag at the lower end of the range writes nothing at all.
TEST(PlayrecLagFailure, BestLagAtTheLowerEndReturnsMinusTwoUntouched) {
  const int64_t frames = 3000;
  PlayrecState& s = twoPassRecording(frames, 1);
  writePasses(s, noise(frames + 2 * kRange, 5), -kRange);
  const std::vector<float> before(s.rec_buffer, s.rec_buffer + 2 * frames);
  float values[3] = {123.0f, 123.0f, 123.0f};
  EXPECT_EQ(playrec_measure_lag(static_cast<int32_t>(frames), &values[0], &values[1], &values[2]), -2);
  EXPECT_EQ(std::vector<float>(s.rec_buffer, s.rec_buffer + 2 * frames), before);
  for (float v : values) EXPECT_EQ(v, 123.0f);
}

// No positive sum: lag -1 frame, the error is not a number, and drift and
// lag in time follow from -1 frame.
TEST(PlayrecLagEdge, SilentRecordingGivesLagMinusOne) {
  const int64_t frames = 2000;
  twoPassRecording(frames, 2);
  float errorDb = 0.0f;
  float ppm = 0.0f;
  float ms = 1.0f;
  ASSERT_EQ(playrec_measure_lag(static_cast<int32_t>(frames * 2), &errorDb, &ppm, &ms), 0);
  EXPECT_TRUE(std::isnan(errorDb));
  EXPECT_EQ(ppm, std::round(-1e6 / frames));
  EXPECT_EQ(ms, 0.0f);  // -1 / 48 kHz rounds to 0.0 ms
}

// Equal sums keep the lowest lag: a signal of period 100 frames with small
// integer values (exact sums) peaks at 3, 103, ... and -97, ... -397.
TEST(PlayrecLagEdge, TiesKeepTheLowestLag) {
  const int64_t frames = 3000;
  PlayrecState& s = twoPassRecording(frames, 1);
  std::vector<float> z(frames + 2 * kRange);
  const std::vector<float> pattern = noise(100, 11);
  for (size_t i = 0; i < z.size(); ++i) z[i] = std::round(4.0f * pattern[i % 100]);
  writePasses(s, z, 3);
  float ppm = 0.0f;
  ASSERT_EQ(playrec_measure_lag(static_cast<int32_t>(frames), nullptr, &ppm, nullptr), 0);
  EXPECT_EQ(ppm, std::round(-397e6 / frames));
}

// Split streams through the simulated card: the microphone's device clock is
// off by 100 ppm against the loudspeakers' device.
class PlayrecDrift : public ::testing::TestWithParam<double> {};

TEST_P(PlayrecDrift, MeasuresTheInputClockOffset) {
  const double inputPpm = GetParam();
  sim::VirtualClockScope clock;
  base::ClockParticipant participant;
  sim::SoundCard card;
  card.install();
  card.setClockPpm(1, inputPpm);
  sim::Room::Settings roomSettings;
  sim::Room room(roomSettings);
  std::vector<float> response;
  sim::addPath(response, 150.0, 0.5f);
  sim::addPath(response, 410.0, -0.2f);
  room.setResponse(0, 0, 0, response);
  card.setRoom(&room);

  playrec_init();
  PlayrecState& s = *playrec_main_state();
  const int64_t frames = 240000;  // 5 s per pass: 100 ppm is 24 frames
  const std::vector<float> excitation = noise(static_cast<size_t>(frames), 21);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&s, excitation.data(), frames, 1, 48000.0f, 0.0f), 0);
  ASSERT_EQ(playrec_setup_recording(-1, 1, 0, PLAYREC_SPLIT_STREAMS | PLAYREC_REPEAT, 48000.0f), 0);
  s.input_device = 1;   // "Sim Mic Box"
  s.output_device = 2;  // "Sim Speaker Box"
  ASSERT_EQ(playrec_start(&s, 0, 4800), 0);
  while (!s.done) base_sleep_ms(10);
  playrec_stop(&s);

  float ppm = 0.0f;
  ASSERT_EQ(playrec_measure_lag(static_cast<int32_t>(frames), nullptr, &ppm, nullptr), 0);
  // A fast input clock records the second pass late: a negative lag.
  EXPECT_NEAR(ppm, -inputPpm, 1.0);
  playrec_free_buffers(&s);
  playrec_terminate();
}

INSTANTIATE_TEST_SUITE_P(Clocks, PlayrecDrift, ::testing::Values(100.0, -100.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return info.param > 0 ? std::string("inputFast") : std::string("inputSlow");
                         });

}  // namespace
