/*
 * Checks how cal_setfreqaxis picks plot frequencies from a state that holds only a sample rate and
 * a bin count. The cases cover regular spacing on the bins, a density that asks for more points
 * than fit, and inputs that leave the axis empty. The result is read from axis, with axis2
 * compared where the two must agree.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cal_test_support.h"

namespace {

/* A state with the impulse-response FFT of n2 points at 48 kHz, no more. */
CalState axisState(int n2) {
  CalState s{};
  s.fs = 48000.0f;
  s.nbins = n2 / 2 + 1;
  return s;
}

}  // namespace

TEST(CalAxis, PointsAreBinsSpacedByTheDensity) {
  CalState s = axisState(65536);
  cal_setfreqaxis(&s, 3.0f, 6.0f, 20.0f, 24000.0f);
  // With 65536 points nbins is 32769, so a bin is about 0.7324 Hz wide.
  const double df = 48000.0 / s.nbins * 0.5;
  ASSERT_GT(s.axis.count, 100);
  EXPECT_GE(s.axis.freq[0], 20.0f);
  EXPECT_LE(s.axis.freq[s.axis.count - 1], 24000.0f);
  for (int i = 1; i < s.axis.count; ++i) {
    ASSERT_GT(s.axis.freq[i], s.axis.freq[i - 1]);
    const double bin = s.axis.freq[i] / df;
    ASSERT_NEAR(bin, std::round(bin), 0.01);
  }
  /* Where bins are dense, neighbours are 2^(0.5/6) apart: 12 per octave. */
  const int last = s.axis.count - 1;
  EXPECT_NEAR(s.axis.freq[last] / s.axis.freq[last - 1], std::pow(2.0, 0.5 / 6.0), 0.01);
  EXPECT_EQ(s.axis.resolution, 3.0f);
  EXPECT_EQ(std::memcmp(&s.axis, &s.axis2, sizeof s.axis), 0);
}

TEST(CalAxis, DensityIsLoweredUntilThePointsFit) {
  CalState s = axisState(1 << 20);
  cal_setfreqaxis(&s, 100.0f, 1000.0f, 20.0f, 24000.0f);
  EXPECT_LE(s.axis.count, CAL_AXIS_MAX_POINTS);
  EXPECT_GT(s.axis.count, CAL_AXIS_MAX_POINTS * 9 / 10 * 9 / 10);
  for (float density : {0.0f, -3.0f, NAN}) {
    cal_setfreqaxis(&s, 3.0f, density, 20.0f, 24000.0f);
    EXPECT_LE(s.axis.count, CAL_AXIS_MAX_POINTS);
  }
}

TEST(CalAxis, EmptyWithoutBinsOrRange) {
  // One point gives a single bin, at 0 Hz, below the 20 Hz limit.
  CalState s = axisState(1);
  cal_setfreqaxis(&s, 3.0f, 6.0f, 20.0f, 24000.0f);
  EXPECT_EQ(s.axis.count, 0);
  EXPECT_EQ(s.axis2.count, 0);
  s = axisState(4096);
  cal_setfreqaxis(&s, 3.0f, 6.0f, 30000.0f, 40000.0f);
  EXPECT_EQ(s.axis.count, 0);
}
