/*
 * Checks the trims that cancel measured delay and level differences between loudspeakers.
 * delayTrimMs and gainTrimDb are tested alone for sign, rounding to one decimal and limits;
 * applyMeasuredGainDelayTrims is tested on the library's main state and buffers, which the fixture
 * fills and puts back. That state is shared by the whole process, so a test using it without the
 * fixture would leak its values into others.
 */
#include "gain_delay_trims.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

TEST(GainDelayTrims, DelayCancelsTheRelativeDelayHeldAndRounded) {
  // The expected trim is -1000 * samples / fs, held to 50 ms either way: 480 samples at 48 kHz are
  // 10 ms late and give -10. INT32_MIN has no positive counterpart in 32 bits, so that row also
  // covers the change of sign.
  const struct {
    int32_t samples;
    float fs, expected;
  } rows[] = {
      {480, 48000.0f, -10.0f},       {-96, 48000.0f, 2.0f},
      {12, 48000.0f, -0.3f},                                    // -0.25: half away from zero
      {-36, 48000.0f, 0.8f},         {-2880, 48000.0f, 50.0f},  // 60 ms
      {4800, 96000.0f, -50.0f},      {INT32_MIN, 48000.0f, 50.0f},
      {INT32_MAX, 44100.0f, -50.0f},
  };
  for (const auto& row : rows) EXPECT_FLOAT_EQ(delayTrimMs(row.samples, row.fs), row.expected) << row.samples;
}

TEST(GainDelayTrims, GainCancelsTheRatioHeldAndRounded) {
  const struct {
    float ratio, expected;
  } rows[] = {{1.0f, 0.0f},    {2.0f, -6.0f}, {0.5f, 6.0f},    {0.1f, 20.0f},
              {10.0f, -20.0f}, {0.0f, 20.0f}, {100.0f, -20.0f}};
  for (const auto& row : rows) EXPECT_FLOAT_EQ(gainTrimDb(row.ratio), row.expected) << row.ratio;
}

// The library's main pair filled by hand, restored afterwards.
class MeasuredTrims : public ::testing::Test {
 protected:
  MeasuredTrims()
      : savedState(*cal_main_state()), savedBuffers(std::make_unique<CalBuffers>(*cal_main_buffers())) {
    CalState& state = *cal_main_state();
    CalBuffers& buffers = *cal_main_buffers();
    state.fs = 48000.0f;
    state.nmic = 2;
    state.nspk = 4;
    buffers.calibrated = 1;
    for (int j = 0; j < 4; ++j) {
      buffers.delay[1][j] = 48 * (j + 1);  // 1, 2, 3, 4 ms late
      buffers.gain_ratio[1][j] = 2.0f;
    }
    std::memset(&dsp, 0, sizeof dsp);
    // No measured value in these tests yields 7, so a 7 left afterwards marks a trim that was not
    // written.
    for (int j = 0; j < DSP_MAX_CHANNELS; ++j) dsp.gain_trim[j] = dsp.delay_trim[j] = 7.0f;
  }
  ~MeasuredTrims() override {
    *cal_main_state() = savedState;
    *cal_main_buffers() = *savedBuffers;
  }

  CalState savedState;
  std::unique_ptr<CalBuffers> savedBuffers;
  DspParams dsp;
};

TEST_F(MeasuredTrims, WritesEveryMeasuredLoudspeakerButSubwoofers) {
  cal_main_buffers()->delay[1][3] = CAL_DELAY_NOT_MEASURED;
  cal_main_buffers()->gain_ratio[1][0] = std::numeric_limits<float>::quiet_NaN();
  // subs is a bit mask, here naming loudspeaker 2; the last argument picks the measured position,
  // the row 1 that the fixture filled.
  ASSERT_TRUE(applyMeasuredGainDelayTrims(dsp, /*subs=*/1u << 2, 1));
  // Delay and gain are judged separately: loudspeaker 0 lacks a usable ratio but gets its delay,
  // and loudspeaker 3 the reverse. Loudspeaker 4 lies beyond nspk and keeps both.
  const float delays[] = {-1.0f, -2.0f, 7.0f, 7.0f, 7.0f};
  const float gains[] = {7.0f, -6.0f, 7.0f, -6.0f, 7.0f};
  for (int j = 0; j < 5; ++j) {
    EXPECT_FLOAT_EQ(dsp.delay_trim[j], delays[j]) << j;
    EXPECT_FLOAT_EQ(dsp.gain_trim[j], gains[j]) << j;
  }
}

TEST_F(MeasuredTrims, NothingWithoutCalibrationOrForAPositionNotMeasured) {
  const DspParams before = dsp;
  // With nmic at 2 the positions are 0 and 1, so 2 is the first one outside.
  EXPECT_FALSE(applyMeasuredGainDelayTrims(dsp, 0, 2));
  EXPECT_FALSE(applyMeasuredGainDelayTrims(dsp, 0, -1));
  cal_main_buffers()->calibrated = 0;
  cal_main_buffers()->delay[1][0] = INT32_MIN;
  EXPECT_FALSE(applyMeasuredGainDelayTrims(dsp, 0, 1));
  EXPECT_EQ(std::memcmp(&dsp, &before, sizeof dsp), 0);
}

}  // namespace
