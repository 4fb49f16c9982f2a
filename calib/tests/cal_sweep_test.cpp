/*
 * Tests the exponential sweep generator against the layout that describes it. The layout splits a
 * segment into lead-in, sweep, tail and trailing pad, and the tests use its numbers to locate the
 * samples they check. The generated signal is checked for level, fades, frequency law and harmonic
 * delays, then for staying inside its buffer when the sweep barely fits or does not fit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "cal.h"

TEST(CalSweep, LayoutOfAFiveSecondSegment) {
  const CalSweepLayout layout = cal_sweeplayout(240000, 0, 48000.0f, 20.0f, 24000.0f);
  EXPECT_EQ(layout.lead_in, 2400); /* one period of 20 Hz */
  EXPECT_EQ(layout.tail, 1200);    /* 0.5 % of the segment */
  EXPECT_EQ(layout.sweep, 240000 - 3600);
  EXPECT_EQ(layout.fade, 58);
  EXPECT_EQ(layout.valid, 1);
}

TEST(CalSweep, FollowsTheExponentialLaw) {
  const int len = 96000, pad = 24000;
  const float fs = 48000.0f;
  // Prefilled with ones, so the zeros expected in the pad must have been written by the generator.
  std::vector<float> out(len, 1.0f);
  int32_t delays[CAL_HARMONICS];
  cal_generatesweep(out.data(), len, delays, pad, fs, 20.0f, 20000.0f);
  const CalSweepLayout layout = cal_sweeplayout(len, pad, fs, 20.0f, 20000.0f);

  float peak = 0.0f;
  for (float v : out) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, 0.5f);
  EXPECT_GT(peak, 0.49f);
  EXPECT_EQ(out[0], 0.0f); /* faded in */
  for (int i = len - pad; i < len; ++i) ASSERT_EQ(out[i], 0.0f);
  EXPECT_LT(std::fabs(out[len - pad - 1]), 0.5f * 1e-3f); /* faded out to about -80 dB */

  /* Instantaneous frequency from two neighbouring zero crossings, against
   * f(t) = f1 (f2/f1)^(t/T) at their midpoint. */
  const int a = layout.lead_in, m = layout.sweep;
  // Interpolates linearly between samples: 0.3 followed by -0.1 gives i + 0.75. At fraction 0.75 a
  // half period is only about 7 samples, so whole-sample positions would miss the 1 % tolerance.
  auto crossingAfter = [&](int from) {
    for (int i = from;; ++i) {
      if ((out[i] <= 0.0f) != (out[i + 1] <= 0.0f)) return i + out[i] / (out[i] - out[i + 1]);
    }
  };
  for (double fraction : {0.1, 0.25, 0.5, 0.75}) {
    const double c1 = crossingAfter(a + static_cast<int>(fraction * m));
    const double c2 = crossingAfter(static_cast<int>(c1) + 1);
    // Neighbouring crossings lie half a period apart, hence the factor 2.
    const double measured = fs / (2.0 * (c2 - c1));
    const double expected = 20.0 * std::pow(1000.0, ((c1 + c2) / 2.0 - a) / m);
    EXPECT_NEAR(measured / expected, 1.0, 0.01) << fraction;
  }
  for (int k = 0; k < CAL_HARMONICS; ++k) {
    // Time the sweep takes to raise its frequency by the factor k + 2; for k = 0, one octave, that
    // is about 0.1 m.
    EXPECT_NEAR(delays[k], m * std::log(k + 2.0) / std::log(1000.0), 1.0);
  }
}

TEST(CalSweep, SegmentWithoutRoomForTheSweepWritesSilence) {
  /* Guards around the output catch any write outside it. */
  const int len = 4000, guard = 4096;
  // The first pad leaves a sweep exactly as long as its fade, one sample too short to be valid.
  for (int pad : {len - 478, len, len + 10, -5}) { /* 478: lead-in, tail and fade-out */
    SCOPED_TRACE(pad);
    std::vector<float> buffer(guard + len + guard, 7.0f);
    int32_t delays[CAL_HARMONICS] = {1, 1, 1, 1, 1, 1};
    cal_generatesweep(buffer.data() + guard, len, delays, pad, 48000.0f, 20.0f, 24000.0f);
    EXPECT_EQ(cal_sweeplayout(len, pad, 48000.0f, 20.0f, 24000.0f).valid, 0);
    for (int i = 0; i < guard; ++i) ASSERT_EQ(buffer[i], 7.0f);
    for (int i = 0; i < len; ++i) ASSERT_EQ(buffer[guard + i], 0.0f);
    for (int i = 0; i < guard; ++i) ASSERT_EQ(buffer[guard + len + i], 7.0f);
    for (int32_t d : delays) EXPECT_EQ(d, 0);
  }
}

TEST(CalSweep, ShortestValidSweepStaysInsideTheSegment) {
  /* Sweep one sample longer than the fade-out. */
  const int len = 4000;
  CalSweepLayout layout = cal_sweeplayout(len, 0, 48000.0f, 20.0f, 24000.0f);
  // Each pad sample shortens the sweep by one, so this pad leaves fade + 1.
  const int pad = layout.sweep - layout.fade - 1;
  layout = cal_sweeplayout(len, pad, 48000.0f, 20.0f, 24000.0f);
  ASSERT_EQ(layout.valid, 1);
  EXPECT_EQ(layout.sweep, layout.fade + 1);
  std::vector<float> buffer(len + 2, 7.0f);
  cal_generatesweep(buffer.data() + 1, len, nullptr, pad, 48000.0f, 20.0f, 24000.0f);
  EXPECT_EQ(buffer.front(), 7.0f);
  EXPECT_EQ(buffer.back(), 7.0f);
}
