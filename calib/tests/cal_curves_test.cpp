/* The equaliser-chain curve of a loudspeaker and the combination of
 * curves. */

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cal_eq_reference.h"
#include "cal_internal.h"
#include "cal_test_support.h"

namespace {

using caltest::kSentinel;

/* The main pair at 48 kHz with three loudspeakers; loudspeaker 1 is a
 * subwoofer. */
class CalEqCurve : public testing::Test {
 protected:
  void SetUp() override {
    CalInitParams p = caltest::initParams(48000.0f, 1, 3);
    p.lfe_mask = 0b010;
    ASSERT_EQ(main_.init(p), 0);
  }

  // Tests write cells and crossovers here directly, past the range checks of cal_updateparams,
  // which lets them try types it refuses, such as -5.
  CalState& state() { return main_.state; }
  int count() const { return main_.state.axis.count; }

  /* The curve of grid, whose length the grid gives, checked for writes
   * past it. */
  std::vector<float> curve(int spk, int grid, int aware) {
    // Grids 0 and 1 give one value per axis point; any other grid is a frequency in Hz and gives
    // one value. The 16 extra sentinels catch writes past that length.
    const size_t n = grid == 0 || grid == 1 ? static_cast<size_t>(count()) : 1u;
    std::vector<float> out(n + 16, kSentinel);
    EXPECT_EQ(cal_freqplotspkeq(spk, grid, aware, out.data()), 0);
    for (size_t i = n; i < out.size(); ++i) EXPECT_EQ(out[i], kSentinel) << "written past the curve at " << i;
    out.resize(n);
    return out;
  }

  caltest::MainPair main_;
};

using caltest::db;

}  // namespace

TEST_F(CalEqCurve, AllCellsOffIsFlat) {
  for (int grid : {0, 1, 1000}) {
    for (float v : curve(0, grid, 0)) ASSERT_EQ(v, 1.0f) << grid;
  }
  EXPECT_EQ(curve(0, 1000, 0).size(), 1u);
}

TEST_F(CalEqCurve, ChainMatchesItsPrototypes) {
  const EqCell cells[] = {{5, 1000.0f, 6.0f, 2.0f},
                          {4, 5000.0f, -4.0f, 1.0f},
                          {22, 8000.0f, 0.0f, 1.0f},
                          {23, 8000.0f, 0.0f, 1.0f},
                          {35, 300.0f, 3.0f, 1.5f}};
  // The later cell goes to neq - 1, so neq must be above 5 or it would overwrite one of these.
  for (size_t c = 0; c < std::size(cells); ++c) state().eq_cells[2][c] = cells[c];
  /* The last cell, a tone cell, counts as well. */
  state().eq_cells[2][state().neq - 1] = EqCell{3, 250.0f, -2.0f, 1.0f};
  const double fs = state().fs;
  // The expected response as power: std::norm gives the squared magnitude, and stages in series
  // multiply, which adds their dB.
  auto chain = [&](double f) {
    double power = std::norm(caltest::eqPrototype(3, caltest::normalisedAxis(f, 250.0, fs), -2.0, 1.0));
    for (const EqCell& c : cells) {
      power *=
          std::norm(caltest::eqPrototype(c.type, caltest::normalisedAxis(f, c.freq, fs), c.gain, c.qfct));
    }
    return power;
  };

  const std::vector<float> on_axis = curve(2, 0, 0);
  for (int i = 0; i < count(); ++i) {
    const double f = state().axis.freq[i];
    if (chain(f) > 1e-6) {
      // Points at or below 1e-6, or -60 dB, are left out, as a tiny absolute error there becomes a
      // large one in dB.
      ASSERT_NEAR(db(on_axis[i]), db(chain(f)), 0.05) << f;
    }
  }
  EXPECT_NEAR(db(curve(2, 1000, 0)[0]), db(chain(1000.0)), 0.05);

  /* Grid 1: the chain on the FFT bins, smoothed onto the axis. */
  std::vector<float> bins(static_cast<size_t>(state().nbins));
  // Bin k lies at k fs / n, so the last, n/2, is at fs/2. Power is smoothed here, not dB.
  for (size_t k = 0; k < bins.size(); ++k) bins[k] = static_cast<float>(chain(k * fs / state().fft_ir.n));
  const std::vector<float> smoothed = curve(2, 1, 0);
  for (int i = 0; i < count(); ++i) {
    // The expected value uses the library's own smoothing, so this part checks the chain that goes
    // into it, not the smoothing itself.
    const float expected = cal_smooth_power(bins.data(), state().nbins, state().fs, state().axis.freq[i],
                                            state().axis.resolution, 1);
    if (expected > 1e-6f) {
      ASSERT_NEAR(db(smoothed[i]), db(expected), 0.05) << state().axis.freq[i];
    }
  }
}

TEST_F(CalEqCurve, SubsonicCountsAsThePartSays) {
  const double fs = state().fs;
  struct Case {
    int spk, kind, aware;
    float subsonic_hz;
    bool included;
  };
  // The filter drops out when aware is set, the crossover is on and the loudspeaker is no
  // subwoofer. It counts from 20 Hz up, so 19.9 Hz is off.
  const Case cases[] = {
      {0, 0, 0, 60.0f, true},  {0, 0, 1, 60.0f, true},
      {0, 1, 0, 60.0f, true},  {0, 1, 1, 60.0f, false}, /* the crossover takes its place */
      {1, 1, 1, 60.0f, true},                           /* a subwoofer keeps it */
      {0, 0, 0, 19.9f, false}, {0, 0, 0, 20.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "loudspeaker " << c.spk << ", kind " << c.kind << ", aware " << c.aware
                                    << ", subsonic " << c.subsonic_hz);
    state().subsonic_hz = c.subsonic_hz;
    state().xover[c.spk].kind = c.kind;
    // One octave below a 60 Hz corner, a second-order high-pass lets through about 1/(1 + 2^4) =
    // 1/17 of the power, or -12.3 dB, well clear of the 0 dB expected without it.
    const double expected = !c.included ? 1.0 : caltest::butterworthHighPower(2, 30.0, c.subsonic_hz, fs);
    EXPECT_NEAR(db(curve(c.spk, 30, c.aware)[0]), db(expected), 0.01);
  }
}

/* The first-order shelves vanish above and below at fs/2; the curve takes
 * the limit there (1 for the low shelf, its gain for the high one). */
TEST_F(CalEqCurve, FirstOrderShelvesAtHalfTheSampleRate) {
  state().eq_cells[0][0] = EqCell{8, 1000.0f, 6.0f, 1.0f};
  state().eq_cells[0][1] = EqCell{13, 1000.0f, 6.0f, 1.0f};
  // 24000 Hz is fs/2 here: the low shelf adds 0 dB and the high one 6.
  EXPECT_NEAR(db(curve(0, 24000, 0)[0]), 6.0, 1e-3);
  // Grid 1 goes through the FFT bins, whose last is at fs/2, so a 0/0 there would show as NaN.
  for (float v : curve(0, 1, 0)) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(CalEqCurve, CellsWithoutDesignAreSkipped) {
  state().eq_cells[0][0] = EqCell{40, 1000.0f, 6.0f, 1.0f};
  state().eq_cells[0][1] = EqCell{-5, 1000.0f, 6.0f, 1.0f};
  for (float v : curve(0, 0, 0)) ASSERT_EQ(v, 1.0f);
}

/* A loudspeaker outside the state is refused, nothing written. */
TEST_F(CalEqCurve, NoSuchLoudspeaker) {
  for (int spk : {-1, 3, 16, 1000}) {
    for (int grid : {0, 1, 1000}) {
      std::vector<float> out(CAL_AXIS_MAX_POINTS, kSentinel);
      EXPECT_EQ(cal_freqplotspkeq(spk, grid, 0, out.data()), -3) << spk;
      EXPECT_EQ(out[0], kSentinel);
    }
  }
}

TEST(CalCombine, Modes) {
  const float nan = NAN;
  struct Case {
    std::vector<float> curves; /* one point per curve */
    int mode;
    float expected;
  };
  // Modes 0 to 5 are mean, sum, squared mean of the amplitudes, squared sum of them, maximum and
  // minimum; 6 and -1 give 0. Powers 1 and 4 have amplitudes 1 and 2, so mode 2 gives 1.5^2 = 2.25
  // and mode 3 gives 3^2 = 9. The maximum starts from 0 and the minimum from 1e20, which remain
  // when no value beats them, and NaN is passed over.
  const Case cases[] = {
      {{1.0f, 4.0f}, 0, 2.5f},
      {{1.0f, 4.0f}, 1, 5.0f},
      {{1.0f, 4.0f}, 2, 2.25f},
      {{1.0f, 4.0f}, 3, 9.0f},
      {{1.0f, 4.0f}, 4, 4.0f},
      {{1.0f, 4.0f}, 5, 1.0f},
      {{1.0f, 4.0f}, 6, 0.0f},
      {{1.0f, 4.0f}, -1, 0.0f},
      {{nan, 2.0f}, 5, 2.0f},
      {{nan, 2.0f}, 4, 2.0f},
      {{-3.0f, -1.0f}, 4, 0.0f},
      {{3e20f}, 5, 1e20f},
      {{}, 0, 0.0f},
      {{}, 2, 0.0f},
      {{}, 5, 1e20f},
  };
  for (const Case& c : cases) {
    std::vector<const float*> pointers;
    for (const float& v : c.curves) pointers.push_back(&v);
    float out[2] = {kSentinel, kSentinel};
    cal_combinecurves(out, pointers.data(), static_cast<int>(pointers.size()), 1, c.mode);
    EXPECT_FLOAT_EQ(out[0], c.expected) << "mode " << c.mode << ", " << c.curves.size() << " curves";
    EXPECT_EQ(out[1], kSentinel);
  }
}

TEST(CalCombine, PointByPointWithinTheLength) {
  const float a[] = {1.0f, 9.0f, 0.0f}, b[] = {3.0f, 1.0f, 4.0f};
  const float* curves[] = {a, b};
  float out[4] = {kSentinel, kSentinel, kSentinel, kSentinel};
  cal_combinecurves(out, curves, 2, 3, 1);
  EXPECT_EQ(out[0], 4.0f);
  EXPECT_EQ(out[1], 10.0f);
  EXPECT_EQ(out[2], 4.0f);
  EXPECT_EQ(out[3], kSentinel);
  /* No points, or a negative count of curves (as none). */
  float untouched = kSentinel;
  cal_combinecurves(&untouched, curves, 2, 0, 0);
  cal_combinecurves(&untouched, curves, 2, -4, 0);
  EXPECT_EQ(untouched, kSentinel);
  // With no curves to compare, mode 5 returns its starting value.
  cal_combinecurves(out, curves, -2, 1, 5);
  EXPECT_EQ(out[0], 1e20f);
}
