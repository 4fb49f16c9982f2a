#include <gtest/gtest.h>

#include <cmath>

#include "cal_internal.h"
#include "cal_test_support.h"

using caltest::cascadeDb;

namespace {

/* Analogue A-weighting in dB (IEC 61672-1, Annex E), unnormalised. */
double analogA(double f) {
  const double f1 = 20.6, f2 = 107.7, f3 = 737.9, f4 = 12194.0;
  const double f_sq = f * f;
  const double r = f4 * f4 * f_sq * f_sq /
                   ((f_sq + f1 * f1) * std::sqrt((f_sq + f2 * f2) * (f_sq + f3 * f3)) * (f_sq + f4 * f4));
  return 20.0 * std::log10(r);
}

/* The analogue frequency the bilinear transform without prewarping maps f to. */
double warped(double f, double fs) { return fs / M_PI * std::tan(M_PI * f / fs); }

using caltest::kRates;

}  // namespace

TEST(CalFilters, AWeightingFollowsTheAnalogueCurve) {
  for (float fs : kRates) {
    SCOPED_TRACE(fs);
    const CalFixedFilters* t = cal_fixed_filters(fs);
    ASSERT_NE(t, nullptr);
    const double at1k = analogA(warped(1000.0, fs));
    for (double f : {20.0, 31.5, 100.0, 500.0, 1000.0, 4000.0, 10000.0, 16000.0}) {
      EXPECT_NEAR(cascadeDb(t->a_weighting, f, fs), analogA(warped(f, fs)) - at1k, 0.03) << f;
    }
    /* Nominal values of the standard (at its exact frequencies 10^(n/10))
     * where the warping does not matter. */
    EXPECT_NEAR(cascadeDb(t->a_weighting, std::pow(10.0, 1.5), fs), -39.4, 0.1);
    EXPECT_NEAR(cascadeDb(t->a_weighting, 100.0, fs), -19.1, 0.1);
    EXPECT_NEAR(cascadeDb(t->a_weighting, 1000.0, fs), 0.0, 0.01);
  }
  EXPECT_EQ(cal_fixed_filters(88200.0f), nullptr);
}

TEST(CalFilters, NoiseShapes) {
  struct Point {
    double f, db, tolerance;
  };
  for (float fs : kRates) {
    SCOPED_TRACE(fs);
    const CalFixedFilters* t = cal_fixed_filters(fs);
    /* Third-order Butterworth band 500 Hz .. 2 kHz: the prototype's
     * 1 / (1 + x^6) at x = |W^2 - W0^2| / (B W) on the prewarped axis. */
    EXPECT_NEAR(cascadeDb(t->shape3, 500.0, fs), -3.01, 0.01);
    EXPECT_NEAR(cascadeDb(t->shape3, 2000.0, fs), -3.01, 0.01);
    EXPECT_NEAR(cascadeDb(t->shape3, 1000.0, fs), 0.0, 0.1);
    const double w_lo = std::tan(M_PI * 500.0 / fs), w_hi = std::tan(M_PI * 2000.0 / fs);
    for (double f : {60.0, 125.0, 700.0, 1500.0, 4000.0, 12000.0}) {
      const double w = std::tan(M_PI * f / fs);
      const double x = std::fabs(w * w - w_lo * w_hi) / ((w_hi - w_lo) * w);
      EXPECT_NEAR(cascadeDb(t->shape3, f, fs), -10.0 * std::log10(1.0 + std::pow(x, 6.0)), 0.02) << f;
    }
    /* Pink: -3 dB per octave, 0 dB at 100 Hz. */
    EXPECT_NEAR(cascadeDb(t->pink, 100.0, fs), 0.0, 0.5);
    EXPECT_NEAR(cascadeDb(t->pink, 100.0, fs) - cascadeDb(t->pink, 1000.0, fs), 10.0, 0.5);
    EXPECT_NEAR(cascadeDb(t->pink, 20.0, fs), 7.0, 0.5);
    EXPECT_NEAR(cascadeDb(t->pink, 10000.0, fs), -20.0, 1.0);
    for (Point p : {Point{100.0, -19.0, 1.0}, Point{700.0, -1.0, 1.0}, Point{2000.0, -7.0, 1.0},
                    Point{5000.0, -20.0, 1.0}}) {
      EXPECT_NEAR(cascadeDb(t->shape2, p.f, fs), p.db, p.tolerance) << p.f;
    }
  }
}
