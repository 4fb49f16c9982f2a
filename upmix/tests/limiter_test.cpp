/*
 * Checks the limiter from its helpers up to a full run on a steady sine. Open sets up both the
 * coefficients and the running levels, while a later init rewrites the coefficients alone, which
 * lets parameters change in mid-stream without losing the levels.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "levels_internal.h"
#include "limiter_internal.h"

// The frame is halved until it no longer exceeds the time in samples: 3 ms at 48 kHz is 144, so
// 512 goes to 256 and then 128, and 480 ends at 120. 12 ms is 576, so 512 stays whole; 0.01 ms is
// under one sample and stops at 1.
TEST(Limiter, SubBlockLengthHalvesTheFrameDownToTheTime) {
  struct Case {
    float ms, fs;
    int frame, expected;
  } cases[] = {
      {3.0f, 48000, 512, 128}, {3.0f, 44100, 512, 128},  {12.0f, 48000, 512, 512},
      {0.01f, 48000, 512, 1},  {3.0f, 96000, 1024, 256}, {3.0f, 48000, 480, 120},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.ms << " ms at " << k.fs << " Hz, frame " << k.frame);
    EXPECT_EQ(m2n_limiter_subblock(k.ms, k.fs, k.frame), k.expected);
  }
}

TEST(Limiter, PeakEnergyIsTheLoudestSubBlock) {
  std::vector<float> left(16, 0.0f), right(16, 0.0f);
  left[5] = 2.0f;  // sub-block 1 of 4: 4 + 1
  right[6] = 1.0f;
  right[13] = 2.0f;  // sub-block 3: 4
  // Energies of both channels add within a sub-block, so 4 + 1 beats 4; with a single block of 16
  // all three samples add up to 9.
  EXPECT_FLOAT_EQ(m2n_limiter_peak_energy(left.data(), right.data(), 16, 4), 5.0f);
  EXPECT_FLOAT_EQ(m2n_limiter_peak_energy(left.data(), right.data(), 16, 16), 9.0f);
}

TEST(Limiter, SteadySignalSettlesAtTheThreshold) {
  M2nLimiterParams params;
  m2n_limiter_defaults(&params);
  M2nLimiter limiter;
  M2nLimiterRun run;
  m2n_limiter_open(&params, 512, &limiter, &run, 48000.0f);
  // Independent values of the frame-rate coefficients at 48 kHz.
  EXPECT_NEAR(limiter.k_slow_rise, 1.0 - std::exp(-512.0 / 1440.0), 1e-6);
  // 1440 samples are 30 ms. The fall value corresponds to 500 ms: 1 - exp(-512 / 24000) is
  // 0.02111.
  EXPECT_NEAR(limiter.k_slow_rise, 0.2992, 1e-4);
  EXPECT_NEAR(limiter.k_slow_fall, 0.02111, 1e-5);
  EXPECT_EQ(limiter.subblock, 512);

  std::vector<float> l(512), r(512), outL(512), outR(512);
  for (int frame = 0; frame < 400; ++frame) {
    for (int n = 0; n < 512; ++n) {
      // The phase runs on across frames, so no jump at a frame edge disturbs the measured level.
      l[static_cast<size_t>(n)] = 300.0f * std::sin(0.05f * (frame * 512 + n));
      r[static_cast<size_t>(n)] = 0.5f * l[static_cast<size_t>(n)];
    }
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    m2n_limiter_process(&limiter, &run, in, nullptr, out);
  }
  // The sine's energy per frame varies a little; so does the gain.
  EXPECT_NEAR(run.gain, std::pow(10.0, -4.0 / 20.0), 5e-3);
  // The right channel is half as loud, yet must get the same gain as the left, or the stereo image
  // would shift.
  EXPECT_NEAR(outR[100] / r[100], run.gain, 5e-3);

  // Bypassed: target 1, levels left alone.
  params.flags = M2N_LIMITER_BYPASS;
  // Init, not open: the run record has to keep its levels, which the comparison with the copy
  // below relies on.
  m2n_limiter_init(&params, &limiter);
  const M2nLimiterRun before = run;
  for (int frame = 0; frame < 200; ++frame) {
    const float* in[2] = {l.data(), r.data()};
    float* out[2] = {outL.data(), outR.data()};
    m2n_limiter_process(&limiter, &run, in, nullptr, out);
  }
  EXPECT_NEAR(run.gain, 1.0f, 1e-5);
  EXPECT_EQ(run.slow_level, before.slow_level);
  EXPECT_EQ(run.held_peak, before.held_peak);
}
