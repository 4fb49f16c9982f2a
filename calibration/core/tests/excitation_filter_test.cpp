// The excitation filter against an independent design: the second-order
// Butterworth high-pass by the bilinear transform with prewarping, in double
// precision, and its response at a few frequencies.

#include "excitation_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace {

struct Coeffs {
  double b0, b1, b2, a1, a2;
};

// H(s) = s^2 / (s^2 + sqrt(2) s + 1) at the prewarped corner.
Coeffs referenceHighPass(double fc, double fs) {
  // Prewarping: the bilinear transform bends the frequency axis, and taking the tangent here puts
  // the corner exactly at fc.
  const double k = std::tan(M_PI * fc / fs);
  // Dividing by the constant term of the denominator makes its leading coefficient 1, which is why
  // Coeffs has no a0.
  const double norm = 1.0 / (1.0 + std::sqrt(2.0) * k + k * k);
  return {norm, -2.0 * norm, norm, 2.0 * (k * k - 1.0) * norm, (1.0 - std::sqrt(2.0) * k + k * k) * norm};
}

double magnitudeDb(const BiquadCoeffs& c, double f, double fs) {
  // This is z^-1 on the unit circle at frequency f, so the polynomials below are evaluated
  // directly in powers of the delay. The feedback terms are added in the denominator, which fixes
  // the sign convention of a1 and a2.
  const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
  const std::complex<double> h = (double{c.b0} + double{c.b1} * z1 + double{c.b2} * z1 * z1) /
                                 (1.0 + double{c.a1} * z1 + double{c.a2} * z1 * z1);
  return 20.0 * std::log10(std::abs(h));
}

struct Case {
  const char* label;
  float lowCutHz, gainSpkDb, gainSweepDb, fs;
};

class ExcitationFilterCase : public ::testing::TestWithParam<Case> {};

TEST_P(ExcitationFilterCase, IsTheScaledButterworthHighPassAbove20Hz) {
  const Case c = GetParam();
  const BiquadCoeffs f = excitationFilter(c.lowCutHz, c.gainSpkDb, c.gainSweepDb, c.fs);
  // Gains in dB add before conversion: 6 and -3 give 3 dB, a factor of about 1.413.
  const double g = std::pow(10.0, (double{c.gainSpkDb} + c.gainSweepDb) / 20.0);
  // The limit belongs to the pure gain: 20 Hz takes this branch, 20.5 Hz the high-pass below.
  if (c.lowCutHz <= 20.0f) {
    EXPECT_NEAR(f.b0, g, 1e-6 * g);
    EXPECT_EQ(f.b1, 0.0f);
    EXPECT_EQ(f.b2, 0.0f);
    EXPECT_EQ(f.a1, 0.0f);
    EXPECT_EQ(f.a2, 0.0f);
    return;
  }
  const Coeffs r = referenceHighPass(c.lowCutHz, c.fs);
  // The gain sits in the numerator alone, so the tolerances of the b terms scale with g and those
  // of a1 and a2 do not.
  EXPECT_NEAR(f.b0, r.b0 * g, 2e-6 * g);
  EXPECT_NEAR(f.b1, r.b1 * g, 4e-6 * g);
  EXPECT_NEAR(f.b2, r.b2 * g, 2e-6 * g);
  EXPECT_NEAR(f.a1, r.a1, 4e-6);
  EXPECT_NEAR(f.a2, r.a2, 4e-6);
  const double gainDb = double{c.gainSpkDb} + c.gainSweepDb;
  // A Butterworth filter is 3.01 dB down at its corner, whatever its order.
  EXPECT_NEAR(magnitudeDb(f, c.lowCutHz, c.fs), gainDb - 10.0 * std::log10(2.0), 0.01);
  EXPECT_NEAR(magnitudeDb(f, c.fs / 4.0, c.fs), gainDb, 0.01);
  // Second order falls 40 dB per decade, so a tenth of the corner lies about 40 dB down; 39 leaves
  // 1 dB of margin.
  EXPECT_LT(magnitudeDb(f, c.lowCutHz / 10.0, c.fs), gainDb - 39.0);
}

INSTANTIATE_TEST_SUITE_P(Table, ExcitationFilterCase,
                         ::testing::Values(Case{"at 20 Hz a pure gain", 20.0f, 3.0f, -6.0f, 48000.0f},
                                           Case{"at 0 Hz a pure gain", 0.0f, -12.0f, 0.0f, 44100.0f},
                                           Case{"20.5 Hz is a high-pass", 20.5f, 0.0f, 0.0f, 48000.0f},
                                           Case{"80 Hz with gains", 80.0f, 6.0f, -3.0f, 48000.0f},
                                           Case{"120 Hz at 96 kHz", 120.0f, -10.0f, 2.5f, 96000.0f}),
                         [](const auto& info) { return "row" + std::to_string(info.index); });

}  // namespace
