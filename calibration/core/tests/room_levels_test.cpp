/*
 * Checks computeRoomLevelsDb against a level summed independently in double precision. The first
 * test gives each band its own settings and compares at three sample rates. The second leaves no
 * block for the decaying part, so the level must be 0 dB.
 */
#include "room_levels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The room-model curve written out from its closed form: 1, zeros for the
// early blocks after the direct one, then -g l^r ((1 - g) l)^(i - r).
double referenceLevelDb(double fs, double er_ms, double gain_db, double rt60_ms) {
  // Counted in blocks of 512 samples: 40 ms at 48 kHz is 1920 samples or 3.75 blocks, so r = 4,
  // while 200 ms clamps to 14 and the loop below adds nothing.
  const int r = std::clamp(static_cast<int>(std::round(er_ms * fs / 1000.0 / 512.0)), 1, 14);
  const double g = std::min(std::pow(10.0, gain_db / 10.0), 1.0);
  // Power ratio from one block to the next: 3072 is 6 times 512, so over rt60_ms the power falls
  // by 10^-6, which is 60 dB.
  const double l = std::pow(10.0, -3072.0 / (rt60_ms * fs / 1000.0));
  double sum = 1.0;
  // At 0 dB g is 1 and the base (1 - g) l is 0; pow(0, 0) is 1, so the term at i = r alone
  // remains.
  for (int i = r; i < 14; ++i) sum += -g * std::pow(l, r) * std::pow((1.0 - g) * l, i - r);
  return 10.0 * std::log10(sum);
}

struct Band {
  float er_ms, r_gain_dB, r_rt60_ms;
};

TEST(RoomLevels, AreTheLevelsOfTheRoomModelCurves) {
  for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
    SCOPED_TRACE(fs);
    DspParams mixer{};
    const Band bands[DSP_CLARITY_BANDS] = {{40, -3, 800}, {5, -12, 300}, {80, 0, 1500}, {200, -1, 2500}};
    for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
      mixer.er_ms[b] = bands[b].er_ms;
      mixer.r_gain_dB[b] = bands[b].r_gain_dB;
      mixer.r_rt60_ms[b] = bands[b].r_rt60_ms;
    }
    float levels[DSP_CLARITY_BANDS];
    computeRoomLevelsDb(mixer, fs, levels);
    for (int b = 0; b < DSP_CLARITY_BANDS; ++b)
      EXPECT_NEAR(levels[b], referenceLevelDb(fs, bands[b].er_ms, bands[b].r_gain_dB, bands[b].r_rt60_ms),
                  1e-4)
          << "band " << b;
  }
}

TEST(RoomLevels, AnEarlyPartFillingTheCurveLeavesTheDirectBlockAlone) {
  DspParams mixer{};
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
    mixer.er_ms[b] = 500.0f;
    mixer.r_gain_dB[b] = -3.0f;
    mixer.r_rt60_ms[b] = 800.0f;
  }
  float levels[DSP_CLARITY_BANDS];
  computeRoomLevelsDb(mixer, 48000.0f, levels);
  for (float level : levels) EXPECT_FLOAT_EQ(level, 0.0f);
}

}  // namespace
