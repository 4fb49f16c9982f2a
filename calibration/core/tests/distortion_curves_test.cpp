// The Distortion view's arithmetic: audibility thresholds, the impulse
// response on the logarithmic axis, its scale and the total of harmonics.

#include "distortion_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(DistortionCurves, HarmonicsFromAFileAreHeldToSix) {
  EXPECT_EQ(distortionHarmonics(-3), 0);
  EXPECT_EQ(distortionHarmonics(2), 2);
  EXPECT_EQ(distortionHarmonics(7), 6);
}

TEST(DistortionCurves, ThresholdsFromTheNearestTableFrequencyLowerOnATie) {
  EXPECT_FLOAT_EQ(harmonicThresholdDb(2, 20.0f), -7.0f * 7.0f / 26.0f);
  EXPECT_FLOAT_EQ(harmonicThresholdDb(7, 12000.0f), -179.0f * 7.0f / 26.0f);
  EXPECT_FLOAT_EQ(harmonicThresholdDb(3, 1000.0f), -90.0f * 7.0f / 26.0f);  // 990 Hz is nearest
  // 22 Hz lies halfway between 21 and 23 Hz: the lower entry (8 for k = 2,
  // 15 for k = 3 at both), then 1200 / 1279 at 1239.5: 1200.
  EXPECT_FLOAT_EQ(harmonicThresholdDb(2, 22.0f), -8.0f * 7.0f / 26.0f);
  EXPECT_FLOAT_EQ(harmonicThresholdDb(4, 1239.5f), -117.0f * 7.0f / 26.0f);
  EXPECT_FLOAT_EQ(harmonicThresholdDb(4, 1240.0f), -118.0f * 7.0f / 26.0f);
  const float freq[] = {10.0f, 20.0f, 30.0f};
  EXPECT_EQ(nearestFrequency(freq, 3, 15.0f), 0);
  EXPECT_EQ(nearestFrequency(freq, 3, 26.0f), 2);
}

// The mapping written out directly: sample positions spread over the log
// axis, stretches between the midpoints, the signed peak of each.
std::vector<float> referenceMapping(const std::vector<float>& x, const std::vector<float>& f) {
  const int n = static_cast<int>(x.size()), p = static_cast<int>(f.size());
  if (p < 2) return {};
  std::vector<long> s(static_cast<size_t>(p)), b(static_cast<size_t>(p)), a(static_cast<size_t>(p));
  for (int i = 0; i < p; ++i)
    s[i] = std::lround((n - 1) * std::log(double(f[i]) / f[0]) / std::log(double(f[p - 1]) / f[0]));
  for (int i = 0; i + 1 < p; ++i) b[i] = std::lround((s[i] + s[i + 1]) / 2.0);
  b[p - 1] = s[p - 1];
  a[0] = 0;
  for (int i = 0; i + 1 < p; ++i) a[i + 1] = b[i + 1] > b[i] ? b[i] : a[i];
  std::vector<float> out(static_cast<size_t>(p), 0.0f);
  for (int i = 0; i < p; ++i) {
    double peak = 0.0;
    for (long j = a[i]; j < b[i]; ++j)
      if (std::fabs(x[j]) > std::fabs(peak) || (std::fabs(x[j]) == std::fabs(peak) && x[j] < 0)) peak = x[j];
    out[i] = static_cast<float>(peak);
  }
  return out;
}

TEST(DistortionCurves, ImpulseResponseOnTheLogarithmicAxis) {
  std::vector<float> x(288);  // 6 ms at 48 kHz: a decaying alternating response
  for (size_t j = 0; j < x.size(); ++j)
    x[j] = static_cast<float>(std::pow(-0.97, double(j)) * std::sin(0.3 * j + 1.0));
  std::vector<float> f;
  for (double hz = 20.0; hz <= 24000.0; hz *= std::pow(2.0, 1.0 / 12.0)) f.push_back(static_cast<float>(hz));
  std::vector<float> out(f.size());
  ASSERT_TRUE(impulseResponseOnAxis(x.data(), static_cast<int>(x.size()), f.data(),
                                    static_cast<int>(f.size()), out.data()));
  EXPECT_EQ(out, referenceMapping(x, f));

  // Empty windows, one frequency and a range that does not ascend draw nothing.
  EXPECT_FALSE(impulseResponseOnAxis(x.data(), 0, f.data(), 10, out.data()));
  EXPECT_FALSE(impulseResponseOnAxis(x.data(), 288, f.data(), 1, out.data()));
  const float flat[] = {100.0f, 100.0f};
  EXPECT_FALSE(impulseResponseOnAxis(x.data(), 288, flat, 2, out.data()));
}

TEST(DistortionCurves, TheScaleSetsTheZeroLineAndTheTop) {
  // Defaults: top 2 dB, span 80 dB, scale -6 dB.
  float values[] = {0.0f, std::pow(10.0f, -6.0f / 20.0f), -std::pow(10.0f, -6.0f / 20.0f)};
  scaleImpulseResponse(values, 3, 2.0f, 80.0f, -6.0f);
  EXPECT_FLOAT_EQ(values[0], -6.0f);
  EXPECT_NEAR(values[1], 2.0f, 1e-5);
  EXPECT_NEAR(values[2], -14.0f, 1e-5);
}

TEST(DistortionCurves, TotalSkipsValuesThatAreNotNumbers) {
  const float h2[] = {1.0f, NAN, 0.5f, NAN};
  const float h3[] = {2.0f, 3.0f, NAN, NAN};
  const float* harmonics[] = {h2, h3};
  float out[4];
  totalHarmonicDistortion(harmonics, 2, 4, out);
  EXPECT_EQ(out[0], 3.0f);
  EXPECT_EQ(out[1], 3.0f);
  EXPECT_EQ(out[2], 0.5f);
  EXPECT_TRUE(std::isnan(out[3]));
}

}  // namespace
