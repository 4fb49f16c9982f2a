/* Equaliser-cell designs against the analogue prototypes of their types
 * (bilinear transform with the corner prewarped), and the crossover
 * low-pass. */

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "cal_eq_reference.h"
#include "cal_internal.h"
#include "cal_test_support.h"

using caltest::cascadeResponse;
using caltest::Complex;
using caltest::eqPrototype;
using caltest::normalisedAxis;
using caltest::sectionResponse;

namespace {

using caltest::kRates;

/* 0.05 dB as a relative error of the complex response. */
const double kTolerance = std::pow(10.0, 0.05 / 20.0) - 1.0;

/* 20 Hz .. 20 kHz, 100 points per decade. */
std::vector<double> audioBand() {
  std::vector<double> f;
  for (int i = 0; i <= 300; ++i) f.push_back(20.0 * std::pow(10.0, i / 100.0));
  return f;
}

BiquadCoeffs design(int type, float f0, float gain, float q, float fs) {
  BiquadCoeffs c{};
  EXPECT_EQ(cal_eqdesign(&c, type, f0, gain, q, fs), 0);
  return c;
}

double powerDb(double power) { return 10.0 * std::log10(power); }

double powerAt(const BiquadCoeffs& c, double f, double fs) {
  return cal_section_power(c, 2.0 * M_PI * f / fs);
}

/* Damping z of a bilinear-transformed denominator S^2 + 2 z S + 1. */
double dampingOf(const BiquadCoeffs& c) {
  const double a1 = c.a1, a2 = c.a2;
  return (1.0 - a2) / std::sqrt((1.0 + a1 + a2) * (1.0 - a1 + a2));
}

bool sameRecord(const BiquadCoeffs& a, const BiquadCoeffs& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

class CalEqDesignType : public testing::TestWithParam<int> {};

}  // namespace

/* The whole response, phase included, within 0.05 dB of the prototype for
 * cells from 250 Hz up. Below that the float record itself drifts at 96 kHz
 * (coefficient rounding moves the poles by more than the design error). */
TEST_P(CalEqDesignType, MatchesItsPrototype) {
  const int type = GetParam();
  for (float fs : kRates) {
    for (float f0 : {250.0f, 1000.0f, 5000.0f, 15000.0f}) {
      for (float gain : {9.0f, -9.0f, 20.0f, -20.0f, 0.0f}) {
        for (float q : {0.1f, 0.7f, 3.0f, 10.0f}) {
          SCOPED_TRACE(testing::Message() << "fs " << fs << ", f0 " << f0 << ", G " << gain << ", Q " << q);
          const BiquadCoeffs c = design(type, f0, gain, q, fs);
          for (double f : audioBand()) {
            const Complex h = sectionResponse(c, f, fs);
            if (type == 6) {
              ASSERT_NEAR(std::abs(h), 1.0, kTolerance) << f;
              continue;
            }
            const Complex ref = eqPrototype(type, normalisedAxis(f, f0, fs), gain, q);
            if (std::abs(ref) < 1e-3) continue; /* below -60 dB */
            ASSERT_LE(std::abs(h / ref - 1.0), kTolerance) << f;
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, CalEqDesignType, testing::Range(0, CAL_EQ_TYPE_COUNT),
                         [](const testing::TestParamInfo<int>& info) {
                           return "Type" + std::to_string(info.param);
                         });

TEST(CalEqDesign, AllPassTurnsTheBandAndTheHighs) {
  for (float fs : kRates) {
    for (float q : {0.5f, 2.0f}) {
      /* Type 6 inverts at its centre, type 7 turns by -90 degrees at its corner
       * and inverts at fs/2; both pass DC unchanged. */
      const BiquadCoeffs band = design(6, 1000.0f, 0.0f, q, fs);
      EXPECT_NEAR(std::abs(sectionResponse(band, 1000.0, fs) + 1.0), 0.0, 1e-4);
      EXPECT_NEAR(std::abs(sectionResponse(band, 0.0, fs) - 1.0), 0.0, 1e-4);
    }
    const BiquadCoeffs high = design(7, 1000.0f, 0.0f, 1.0f, fs);
    EXPECT_NEAR(std::abs(sectionResponse(high, 1000.0, fs) - Complex(0.0, -1.0)), 0.0, 1e-4);
    EXPECT_NEAR(std::abs(sectionResponse(high, fs / 2.0, fs) + 1.0), 0.0, 1e-4);
  }
}

/* Two-section types: A and B in cascade give the full filter of the named
 * slope, checked against the closed-form magnitudes: Butterworth 1/(1 + W^2N),
 * Linkwitz-Riley its square, and the Butterworth shelf
 * (g^2 + W^2N) / (1 + W^2N) of a low boost (a cut is the inverse of the
 * boost of 1/g; a high shelf is the low one in 1/W). */
TEST(CalEqDesign, TwoSectionTypesCascadeToTheirFilters) {
  enum Shape { kLow, kHigh, kLowShelf, kHighShelf };
  struct Case {
    int a, b, order;
    Shape shape;
    bool squared;
  };
  const Case cases[] = {
      {20, 21, 3, kLow, false},       {22, 23, 4, kLow, false},      {24, 25, 2, kLow, true},
      {28, 29, 3, kHigh, false},      {30, 31, 4, kHigh, false},     {32, 33, 2, kHigh, true},
      {9, 10, 3, kLowShelf, false},   {11, 12, 4, kLowShelf, false}, {14, 15, 3, kHighShelf, false},
      {16, 17, 4, kHighShelf, false},
  };
  const float f0 = 1000.0f;
  for (float fs : kRates) {
    for (float gain : {12.0f, -12.0f}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "types " << c.a << "+" << c.b << ", fs " << fs << ", G " << gain);
        const BiquadCoeffs a = design(c.a, f0, gain, 1.0f, fs), b = design(c.b, f0, gain, 1.0f, fs);
        for (double f : audioBand()) {
          const double w = std::tan(M_PI * f / fs) / std::tan(M_PI * f0 / fs);
          double expected;
          if (c.shape == kLow || c.shape == kHigh) {
            const double w2n = std::pow(w, 2 * c.order);
            expected = (c.shape == kLow ? 1.0 : w2n) / (1.0 + w2n);
            if (c.squared) expected *= expected;
          } else {
            const double x2n = std::pow(c.shape == kLowShelf ? w : 1.0 / w, 2 * c.order);
            const double boost = std::pow(10.0, std::fabs(gain) / 10.0);
            const double p = (boost + x2n) / (1.0 + x2n);
            expected = gain > 0 ? p : 1.0 / p;
          }
          if (expected < 1e-6) continue;
          const double got = powerAt(a, f, fs) * powerAt(b, f, fs);
          ASSERT_NEAR(10.0 * std::log10(got / expected), 0.0, 0.05) << f;
        }
      }
    }
  }
}

TEST(CalEqDesign, ShelvesReachTheirGainAtTheirEnd) {
  const double plus6 = std::pow(10.0, 6.0 / 20.0);
  for (float fs : kRates) {
    SCOPED_TRACE(fs);
    const double nyquist = fs / 2.0;
    const BiquadCoeffs low_boost = design(3, 1000.0f, 6.0f, 1.0f, fs);
    EXPECT_NEAR(std::sqrt(powerAt(low_boost, 0.0, fs)), plus6, 1e-4);
    EXPECT_NEAR(std::sqrt(powerAt(low_boost, nyquist, fs)), 1.0, 1e-4);
    EXPECT_NEAR(std::sqrt(powerAt(design(3, 1000.0f, -6.0f, 1.0f, fs), 0.0, fs)), 1.0 / plus6, 1e-4);
    const BiquadCoeffs high_boost = design(4, 1000.0f, 6.0f, 1.0f, fs);
    EXPECT_NEAR(std::sqrt(powerAt(high_boost, 0.0, fs)), 1.0, 1e-4);
    EXPECT_NEAR(std::sqrt(powerAt(high_boost, nyquist, fs)), plus6, 1e-4);
  }
}

TEST(CalEqDesign, NoGainIsTheUnitySection) {
  const BiquadCoeffs unity = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  for (int type : {3, 4, 5, 8, 13}) {
    for (float gain : {0.0f, NAN}) {
      EXPECT_TRUE(sameRecord(design(type, 1000.0f, gain, 2.0f, 48000.0f), unity)) << type << ", " << gain;
    }
  }
  EXPECT_TRUE(sameRecord(design(0, 1000.0f, 6.0f, 2.0f, 48000.0f), unity));
}

/* The first-order shelves carry (1 + z^-1) above and below: at exactly fs/2
 * both vanish, and the evaluation takes the limit. */
TEST(CalEqDesign, FirstOrderShelvesAtHalfTheSampleRate) {
  const double v = std::pow(10.0, 6.0 / 20.0);
  for (float fs : kRates) {
    for (float f0 : {1000.0f, fs / 2.0f}) {
      SCOPED_TRACE(testing::Message() << "fs " << fs << ", f0 " << f0);
      const BiquadCoeffs low = design(8, f0, 6.0f, 1.0f, fs), high = design(13, f0, 6.0f, 1.0f, fs);
      for (const BiquadCoeffs& c : {low, high}) {
        EXPECT_NEAR(c.b0 - c.b1 + c.b2, 0.0f, 1e-6f);
        EXPECT_NEAR(1.0f - c.a1 + c.a2, 0.0f, 1e-6f);
      }
      /* A corner at fs/2 leaves the whole band in the low shelf, none in the
       * high one. */
      EXPECT_NEAR(powerAt(low, fs / 2.0, fs), f0 < fs / 2.0f ? 1.0 : v * v, 1e-4);
      EXPECT_NEAR(powerAt(high, fs / 2.0, fs), f0 < fs / 2.0f ? v * v : 1.0, 1e-4);
      EXPECT_NEAR(powerAt(design(8, f0, -6.0f, 1.0f, fs), fs / 2.0, fs), f0 < fs / 2.0f ? 1.0 : 1.0 / (v * v),
                  1e-4);
    }
  }
}

TEST(CalEqDesign, FrequenciesAboveHalfTheSampleRateDesignAtIt) {
  for (int type = 0; type < CAL_EQ_TYPE_COUNT; ++type) {
    EXPECT_TRUE(sameRecord(design(type, 30000.0f, 6.0f, 2.0f, 48000.0f),
                           design(type, 24000.0f, 6.0f, 2.0f, 48000.0f)))
        << type;
  }
}

TEST(CalEqDesign, DampingFromQ) {
  const float fs = 48000.0f;
  /* High pass with Q: effective Q 0.71 + (Q - 0.2) / 7, never below 0.71. */
  EXPECT_NEAR(dampingOf(design(34, 1000.0f, 0.0f, 0.2f, fs)), 1.0 / 1.42, 1e-5);
  EXPECT_NEAR(dampingOf(design(34, 1000.0f, 0.0f, 0.1f, fs)), 1.0 / 1.42, 1e-5);
  EXPECT_NEAR(dampingOf(design(34, 1000.0f, 0.0f, 7.2f, fs)), 1.0 / (2.0 * 1.71), 1e-5);
  /* At its corner the high pass has the effective Q as gain. */
  EXPECT_NEAR(std::sqrt(powerAt(design(34, 1000.0f, 0.0f, 7.2f, fs), 1000.0, fs)), 1.71, 1e-3);
  /* Shelves with Q: effective Q 0.05 + (Q - 0.2) / 7, damping at most 10. */
  for (int type : {35, 36}) {
    EXPECT_NEAR(dampingOf(design(type, 1000.0f, 6.0f, 0.1f, fs)), 9.99999985098839, 1e-4) << type;
    EXPECT_NEAR(dampingOf(design(type, 1000.0f, 6.0f, 1.6f, fs)), 2.0, 1e-5) << type;
  }
}

TEST(CalEqDesign, UnknownTypesAreRefused) {
  const BiquadCoeffs before = {0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f};
  for (int type : {37, 38, 1000, -1, INT32_MIN}) {
    BiquadCoeffs c = before;
    EXPECT_EQ(cal_eqdesign(&c, type, 1000.0f, 6.0f, 2.0f, 48000.0f), -3) << type;
    EXPECT_TRUE(sameRecord(c, before)) << type;
  }
}

/* No check beyond the clamp to fs/2: whatever the values, every type
 * yields a record and the program goes on. */
TEST(CalEqDesign, AnyFrequencyGainAndQYieldARecord) {
  const float values[][3] = {
      {0.0f, 6.0f, 1.0f},      {-100.0f, 6.0f, 1.0f},    {NAN, 6.0f, 1.0f},     {INFINITY, 6.0f, 1.0f},
      {1000.0f, 200.0f, 1.0f}, {1000.0f, -200.0f, 1.0f}, {1000.0f, NAN, 1.0f},  {1000.0f, 6.0f, 0.0f},
      {1000.0f, 6.0f, -1.0f},  {1000.0f, 6.0f, NAN},     {1000.0f, 6.0f, 1e9f},
  };
  for (int type = 0; type < CAL_EQ_TYPE_COUNT; ++type) {
    for (const auto& v : values) {
      BiquadCoeffs c{};
      EXPECT_EQ(cal_eqdesign(&c, type, v[0], v[1], v[2], 48000.0f), 0) << type;
    }
  }
}

TEST(CalEqDesign, TypeNames) {
  ASSERT_EQ(kCalEqTypeNames[CAL_EQ_TYPE_COUNT], nullptr);
  ASSERT_EQ(kCalEqTypeNamesPadded[CAL_EQ_TYPE_COUNT], nullptr);
  EXPECT_STREQ(kCalEqTypeNames[0], "Off");
  EXPECT_STREQ(kCalEqTypeNames[5], "Bell");
  EXPECT_STREQ(kCalEqTypeNames[19], "Low Pass Lw-R (12dB/oct)");
  EXPECT_STREQ(kCalEqTypeNames[36], "High Shelving with Q (12dB/oct)");
  EXPECT_STREQ(kCalEqTypeNamesPadded[5], "Bell                      ");
  EXPECT_EQ(std::strlen(kCalEqTypeNamesPadded[5]), 26u);
  for (int type = 0; type < CAL_EQ_TYPE_COUNT; ++type) {
    if (type != 5) {
      EXPECT_STREQ(kCalEqTypeNamesPadded[type], kCalEqTypeNames[type]) << type;
    }
  }
  /* Each second section is named after its first. */
  for (int a : {9, 11, 14, 16, 20, 22, 24, 28, 30, 32}) {
    EXPECT_EQ(std::string(kCalEqTypeNames[a + 1]), std::string(kCalEqTypeNames[a]) + " B") << a;
  }
}

/* ---- Crossover low-pass ---- */

namespace {

CalXover xover(int kind, int order, float f_hz, int lp_inv = 0, int f_overlap = 0, int lp_off = 0,
               int hp_off = 0) {
  return CalXover{kind, order, f_hz, lp_inv, f_overlap, lp_off, hp_off};
}

IirSosCoeffs lowpassOf(const CalXover& x, float fs = 48000.0f) {
  IirSosCoeffs out{};
  EXPECT_EQ(kv_iir_lplinkrileyf(&out, fs, &x), 0);
  return out;
}

bool inverted(const IirSosCoeffs& c) { return (c.order % 2 != 0 ? c.first.b0 : c.sections[0].b0) < 0.0f; }

}  // namespace

TEST(CalXover, LinkwitzRileyWithOverlap) {
  /* Order 4 at 80 Hz with overlap: two identical Butterworth sections at
   * 120 Hz, inverted unless lp_inv is set. */
  for (int lp_inv : {0, 1}) {
    const IirSosCoeffs c = lowpassOf(xover(2, 4, 80.0f, lp_inv, 1));
    ASSERT_EQ(c.order, 4);
    EXPECT_EQ(inverted(c), lp_inv == 0);
    BiquadCoeffs first = c.sections[0];
    if (lp_inv == 0) {
      first.b0 = -first.b0;
      first.b1 = -first.b1;
      first.b2 = -first.b2;
    }
    EXPECT_TRUE(sameRecord(first, c.sections[1]));
    for (double f : {20.0, 60.0, 120.0, 500.0, 2000.0}) {
      EXPECT_NEAR(powerDb(std::norm(sectionResponse(c.sections[1], f, 48000.0))),
                  powerDb(caltest::butterworthLowPower(2, f, 120.0, 48000.0)), 0.01)
          << f;
    }
  }
}

TEST(CalXover, InversionFollowsOrderOverlapAndSwitch) {
  struct Case {
    CalXover x;
    bool inverted;
  };
  const Case cases[] = {
      {xover(1, 2, 100.0f), true},    {xover(1, 2, 100.0f, 1), false}, {xover(1, 3, 100.0f), false},
      {xover(1, 3, 100.0f, 1), true}, {xover(1, 4, 100.0f), false},    {xover(1, 4, 100.0f, 0, 1), true},
      {xover(2, 2, 100.0f), true},    {xover(2, 4, 100.0f, 1), true},
  };
  for (const Case& c : cases) {
    const IirSosCoeffs out = lowpassOf(c.x);
    EXPECT_EQ(inverted(out), c.inverted) << "kind " << c.x.kind << ", order " << c.x.order << ", lp_inv "
                                         << c.x.lp_inv << ", overlap " << c.x.f_overlap;
  }
}

TEST(CalXover, MagnitudesOfBothKinds) {
  for (float fs : kRates) {
    for (int order : {2, 3, 4}) {
      const IirSosCoeffs butterworth = lowpassOf(xover(1, order, 200.0f), fs);
      EXPECT_EQ(butterworth.order, order);
      for (double f : {30.0, 100.0, 200.0, 400.0, 1000.0}) {
        EXPECT_NEAR(powerDb(std::norm(cascadeResponse(butterworth, f, fs))),
                    powerDb(caltest::butterworthLowPower(order, f, 200.0, fs)), 0.01)
            << order << ", " << f;
      }
    }
    for (int order : {2, 4, 6, 8}) {
      /* Linkwitz-Riley: the Butterworth of half the order, squared. */
      const IirSosCoeffs lr = lowpassOf(xover(2, order, 200.0f), fs);
      EXPECT_EQ(lr.order, order);
      for (double f : {30.0, 100.0, 200.0, 400.0, 1000.0}) {
        const double half = caltest::butterworthLowPower(order / 2, f, 200.0, fs);
        EXPECT_NEAR(powerDb(std::norm(cascadeResponse(lr, f, fs))), powerDb(half * half), 0.01)
            << order << ", " << f;
      }
    }
  }
}

/* What matters of a Linkwitz-Riley pair: low and high pass sum to a flat
 * magnitude (the order-2 low-pass is inverted for that). */
TEST(CalXover, LinkwitzRileySidesSumFlat) {
  for (float fs : kRates) {
    for (int order : {2, 4, 8}) {
      const CalXover x = xover(2, order, 300.0f);
      const IirSosCoeffs low = lowpassOf(x, fs);
      IirSosCoeffs high{};
      ASSERT_EQ(cal_xover_highpass(&high, fs, &x), 0);
      for (double f : audioBand()) {
        const double sum = std::abs(cascadeResponse(low, f, fs) + cascadeResponse(high, f, fs));
        ASSERT_NEAR(20.0 * std::log10(sum), 0.0, 0.01) << order << ", " << f;
      }
    }
  }
}

TEST(CalXover, HighPassSide) {
  const float fs = 48000.0f;
  IirSosCoeffs high{};
  const CalXover overlapped = xover(1, 3, 150.0f, 0, 1);
  ASSERT_EQ(cal_xover_highpass(&high, fs, &overlapped), 0);
  for (double f : {30.0, 100.0, 300.0}) {
    EXPECT_NEAR(powerDb(std::norm(cascadeResponse(high, f, fs))),
                powerDb(caltest::butterworthHighPower(3, f, 100.0, fs)), 0.01);
  }
  for (const CalXover& off : {xover(1, 2, 150.0f, 0, 0, 0, 1), xover(0, 2, 150.0f)}) {
    ASSERT_EQ(cal_xover_highpass(&high, fs, &off), 0);
    EXPECT_EQ(high.order, 0); /* no filter */
  }
}

TEST(CalXover, LowPassSwitchedOffIsUnity) {
  for (int kind : {0, 1, 2}) {
    for (int order : {2, 3, 4}) {
      IirSosCoeffs c;
      std::memset(&c, 0x7f, sizeof c);
      const CalXover x = xover(kind, order, 100.0f, 0, 0, kind == 0 ? 0 : 1);
      ASSERT_EQ(kv_iir_lplinkrileyf(&c, 48000.0f, &x), 0);
      EXPECT_EQ(c.order, 2);
      EXPECT_EQ(c.first.b0, 1.0f);
      EXPECT_EQ(c.first.b1, 0.0f);
      EXPECT_EQ(c.first.a1, 0.0f);
      EXPECT_TRUE(sameRecord(c.sections[0], BiquadCoeffs{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
      if (order == 4) {
        EXPECT_TRUE(sameRecord(c.sections[1], BiquadCoeffs{1.0f, 0.0f, 0.0f, 0.0f, 0.0f}));
      }
    }
  }
}

/* An odd Linkwitz-Riley order, or one the sections record cannot hold, is
 * refused with -3 and the record untouched; the program goes on. */
TEST(CalXover, OrdersThatDoNotFitAreRefused) {
  struct Case {
    CalXover x;
    const char* message;
  };
  const Case cases[] = {
      {xover(2, 3, 100.0f),
       "ERROR: kv_iir_lplinkrileyf should only be called for even order filters (3 found)\n"},
      {xover(2, 10, 100.0f), ""},
      {xover(2, 0, 100.0f), ""},
      {xover(1, 10, 100.0f), ""},
      {xover(1, 0, 100.0f), ""},
      {xover(1, -4, 100.0f), ""},
  };
  for (const Case& c : cases) {
    IirSosCoeffs out;
    std::memset(&out, 0x5a, sizeof out);
    const IirSosCoeffs before = out;
    testing::internal::CaptureStderr();
    EXPECT_EQ(kv_iir_lplinkrileyf(&out, 48000.0f, &c.x), -3) << c.x.kind << ", " << c.x.order;
    const std::string err = testing::internal::GetCapturedStderr();
    if (*c.message != '\0') {
      EXPECT_EQ(err, c.message);
    }
    EXPECT_EQ(std::memcmp(&out, &before, sizeof out), 0);
  }
  IirSosCoeffs high{};
  const CalXover odd = xover(2, 3, 100.0f);
  testing::internal::CaptureStderr();
  EXPECT_EQ(cal_xover_highpass(&high, 48000.0f, &odd), -3);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "ERROR: kv_iir_hplinkrileyf should only be called for even order filters (3 found)\n");
  /* A kind outside 0..2 leaves the record as it was. */
  IirSosCoeffs untouched;
  std::memset(&untouched, 0x33, sizeof untouched);
  const IirSosCoeffs copy = untouched;
  const CalXover other = xover(5, 2, 100.0f);
  EXPECT_EQ(kv_iir_lplinkrileyf(&untouched, 48000.0f, &other), 0);
  EXPECT_EQ(std::memcmp(&untouched, &copy, sizeof copy), 0);
}
