/* Plot curves on the synthetic room: time and frequency curves, smoothing,
 * sets of loudspeakers and microphones, the option bits and bass
 * management, checked against the stored responses, the room's known
 * spectrum, double-precision filter runs and closed-form magnitudes. Every
 * output array carries a guard area that no call may touch. */

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cal_eq_reference.h"
#include "cal_internal.h"
#include "cal_test_support.h"

using caltest::initParams;
using caltest::kRoomMics;
using caltest::kRoomSpks;

namespace {

// Number of sentinel values placed behind each output, enough to catch writes that run a little
// past its end.
constexpr size_t kGuard = 64;
using caltest::kSentinel;

/* n output values followed by a guard area. */
class GuardedOutput {
 public:
  // The output area is filled with the sentinel as well as the guard, so a refused call can be
  // told from one that wrote zeros.
  explicit GuardedOutput(size_t n) : n_(n), data_(n + kGuard, kSentinel) {}
  float* data() { return data_.data(); }
  bool guardIntact() const {
    return std::all_of(data_.begin() + static_cast<long>(n_), data_.end(),
                       [](float v) { return v == kSentinel; });
  }
  // Used after refused calls: the output area and the guard must both still hold the sentinel.
  bool untouched() const {
    return std::all_of(data_.begin(), data_.end(), [](float v) { return v == kSentinel; });
  }
  std::vector<float> values() const { return {data_.begin(), data_.begin() + static_cast<long>(n_)}; }

 private:
  size_t n_;
  std::vector<float> data_;
};

// Arguments of one plot call, with defaults a test changes field by field. The loudspeaker,
// microphone and subwoofer sets are bit masks in which bit n stands for index n. By default
// microphone 0 and loudspeaker 0 are plotted over 200 ms, starting 10 ms before the response
// offset, with no option set.
struct PlotArgs {
  int32_t options = 0;
  uint64_t spk = 1;
  uint64_t mic = 1;
  uint64_t sub = 0;
  float len_ms = 200.0f;
  float start_ms = -10.0f;
  float level_db = 0.0f;
  float filter_type = 0.0f;
  float filter_hz = 1000.0f;
  float filter_width = 1.0f;
  // -1 names no bass loudspeaker, and the bass part then comes from set A.
  int32_t bass_spk = -1;
  int32_t domain = CAL_PLOT_TIME;
};

/* Direct-form runs in double precision. */
std::vector<double> runSections(std::vector<double> x, const std::vector<BiquadCoeffs>& sections) {
  // The sections run in series: v is overwritten with the section's output, which the next section
  // reads as its input. The coefficients are taken as already divided by a0, and every section
  // starts from zero state.
  for (const BiquadCoeffs& s : sections) {
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (double& v : x) {
      const double y = s.b0 * v + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
      x2 = x1;
      x1 = v;
      y2 = y1;
      y1 = y;
      v = y;
    }
  }
  return x;
}

std::vector<BiquadCoeffs> sectionsOf(const IirSosCoeffs& c) {
  std::vector<BiquadCoeffs> out;
  // An odd order keeps its first-order section apart; with b2 and a2 at zero it runs as a biquad.
  // Order 3 gives this section and one from the array, order 4 gives two from the array.
  if (c.order % 2 != 0) out.push_back(BiquadCoeffs{c.first.b0, c.first.b1, 0.0f, c.first.a1, 0.0f});
  for (int i = 0; i < c.order / 2; ++i) out.push_back(c.sections[i]);
  return out;
}

double maxAbs(const std::vector<double>& x) {
  double m = 0;
  for (double v : x) m = std::max(m, std::fabs(v));
  return m;
}

void expectNearCurve(const std::vector<float>& got, const std::vector<double>& expected, double relative) {
  ASSERT_EQ(got.size(), expected.size());
  // The tolerance follows the largest expected value, so small samples in the tail are not held to
  // their own size. The added 1e-9 keeps an all-zero curve or a relative tolerance of 0 usable.
  const double tolerance = relative * maxAbs(expected) + 1e-9;
  for (size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], expected[i], tolerance) << i;
}

std::vector<double> toDouble(const std::vector<float>& x) { return {x.begin(), x.end()}; }

using caltest::db;

/* The main pair with the synthetic room measured and aligned per position. */
class CalPlot : public testing::Test {
 protected:
  void SetUp() override { setUpRoom(48000.0f); }

  // The steps build on each other: cal_init provides the response arrays, the synthetic
  // measurement fills them, and the truncation then aligns what was measured. The assertions leave
  // this function early, which is why it returns void.
  void setUpRoom(float fs, uint64_t lfe_mask = 0) {
    CalInitParams p = initParams(fs, kRoomMics, kRoomSpks);
    p.lfe_mask = lfe_mask;
    ASSERT_EQ(main_.init(p), 0);
    caltest::measureRoom(state(), buffers(), caltest::kRoom);
    ASSERT_EQ(cal_truncaterirs(&state(), 1, ~0ull, 0, 0, &buffers()), 0);
  }

  CalState& state() { return main_.state; }
  CalBuffers& buffers() { return main_.buffers; }
  int m() const { return main_.state.ir_len; }
  int count() const { return main_.state.axis.count; }
  // Rounds to the nearest sample and takes negative times too: at 48 kHz, 10 ms are 480 samples
  // and -10 ms are -480.
  int samples(double ms) const { return static_cast<int>(std::lround(ms * 0.001 * main_.state.fs)); }
  /* First response sample the default window takes. */
  int windowStart() const { return main_.state.ir_offset + samples(-10.0); }

  // Returns the bare result code, for tests that expect a refusal or bring their own output array.
  int call(const PlotArgs& a, float* out) {
    return cal_plot(&state(), &buffers(), a.options, a.spk, a.mic, a.sub, a.len_ms, a.start_ms, a.level_db,
                    a.filter_type, a.filter_hz, a.filter_width, a.bass_spk, a.domain, out);
  }

  // For calls that must succeed. The output length depends on the domain, the response length for
  // time curves and the axis count for all others, and each use checks the guard as well.
  // Non-fatal checks are needed here because the function returns a value.
  std::vector<float> plot(const PlotArgs& a) {
    GuardedOutput out(static_cast<size_t>(a.domain == CAL_PLOT_TIME ? m() : count()));
    EXPECT_EQ(call(a, out.data()), 0);
    EXPECT_TRUE(out.guardIntact());
    return out.values();
  }

  /* Replaces a stored response by a unit impulse at ir_offset. */
  void placeImpulse(int mic, int spk) {
    float* ir = buffers().ir[mic][spk];
    // The whole stored length is cleared, so nothing of the room remains. Plotted in time, the
    // impulse then shows the impulse response of the filters applied; in frequency it is flat at
    // 1.
    std::fill(ir, ir + state().fft_seg.n, 0.0f);
    ir[state().ir_offset] = 1.0f;
  }

  /* A power function of frequency, sampled on the FFT bins and smoothed onto
   * the plot axis as the curves are. */
  std::vector<double> smoothed(const std::function<double(double)>& power) {
    // The power is sampled at the bin frequencies k * fs / n and smoothed by the same function the
    // curves use. A difference therefore comes from the spectrum or the filters and not from the
    // band averaging.
    const int nbins = state().nbins;
    std::vector<float> bins(static_cast<size_t>(nbins));
    for (int k = 0; k < nbins; ++k) bins[k] = static_cast<float>(power(k * state().fs / state().fft_ir.n));
    std::vector<double> out;
    for (int i = 0; i < count(); ++i) {
      out.push_back(
          cal_smooth_power(bins.data(), nbins, state().fs, state().axis.freq[i], state().axis.resolution, 1));
    }
    return out;
  }

  /* Frequency curve against a smoothed power function in dB, where the
   * function is above -40 dB. */
  void expectCurveDb(const std::vector<float>& curve, const std::vector<double>& expected,
                     double tolerance_db) {
    ASSERT_EQ(curve.size(), expected.size());
    for (size_t i = 0; i < curve.size(); ++i) {
      // Far down in the stop band a tiny absolute error becomes many decibels, so those points are
      // left out.
      if (expected[i] < 1e-4) continue;
      ASSERT_NEAR(db(curve[i]), db(expected[i]), tolerance_db) << state().axis.freq[i] << " Hz";
    }
  }

  caltest::MainPair main_;
};

}  // namespace

/* ---- Time curves ---- */

TEST_F(CalPlot, TimeCurveIsTheWindowedResponse) {
  const std::vector<float> out = plot(PlotArgs{});
  const float* ir = buffers().ir[0][0];
  const int w = samples(200.0);
  // With no gain, trim or filter in play the samples must be exact copies, followed by zeros from
  // the end of the 200 ms window.
  for (int i = 0; i < m(); ++i) ASSERT_EQ(out[i], i < w ? ir[windowStart() + i] : 0.0f) << i;

  PlotArgs louder;
  louder.level_db = 6.0f;
  const std::vector<float> loud = plot(louder);
  /* The loudspeaker's level offset is taken off its curves. */
  state().level_db[0] = 6.0f;
  const std::vector<float> offset = plot(PlotArgs{});
  // 6 dB as an amplitude factor, 10^(6/20) = 1.995. The plot level multiplies by it and the
  // loudspeaker's offset divides by it.
  const float gain = std::pow(10.0f, 0.3f);
  for (int i = 0; i < w; ++i) {
    ASSERT_FLOAT_EQ(loud[i], out[i] * gain) << i;
    ASSERT_FLOAT_EQ(offset[i], out[i] / gain) << i;
  }
}

TEST_F(CalPlot, EarlyWindowStartUsesTheResponseFromItsFirstSample) {
  PlotArgs early;
  // The start would lie 480000 samples before the response offset at 48 kHz, so it is held at the
  // first stored sample and not read from before the array.
  early.start_ms = -10000.0f;
  const std::vector<float> out = plot(early);
  for (int i = 0; i < samples(200.0); ++i) ASSERT_EQ(out[i], buffers().ir[0][0][i]) << i;
}

TEST_F(CalPlot, TrimDelaysScalesAndInverts) {
  /* 10 ms later, +6 dB, inverted. */
  ASSERT_EQ(cal_updateparams(0, 0, EqCell{0, 1000.0f, 0.0f, 1.0f}, 1, 6.0f, 10.0f, 0.0f, 0.0f, 0.0f,
                             CalXover{0, 2, 1000.0f, 0, 0, 0, 0}),
            0);
  PlotArgs trimmed;
  trimmed.options = CAL_PLOT_APPLY_TRIM;
  const std::vector<float> out = plot(trimmed);
  const float* ir = buffers().ir[0][0];
  const int delay = samples(10.0);
  // The negative sign is the polarity inversion. With the 480-sample delay, output sample 480
  // takes the value the undelayed window has at sample 0.
  const float gain = -std::pow(10.0f, 0.3f);
  for (int i = 0; i < samples(200.0); ++i) ASSERT_FLOAT_EQ(out[i], gain * ir[windowStart() + i - delay]) << i;

  // The trim is still stored but its option bit is not set, so this curve shows the response
  // without it. The two peaks must then lie exactly the delay apart.
  const std::vector<float> plain = plot(PlotArgs{});
  auto peak = [](const std::vector<float>& x) {
    return std::max_element(x.begin(), x.end(),
                            [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
           x.begin();
  };
  EXPECT_EQ(peak(out), peak(plain) + delay);
}

TEST_F(CalPlot, SeveralMicrophonesInTheTimeDomainAreRefused) {
  PlotArgs both;
  both.mic = 0b11;
  GuardedOutput out(static_cast<size_t>(m()));
  EXPECT_EQ(call(both, out.data()), -3);
  EXPECT_TRUE(out.untouched());
  both.domain = CAL_PLOT_FREQ;
  // The same two microphones are accepted for a frequency curve, where their powers are averaged.
  plot(both);
}

TEST_F(CalPlot, TimeFilters) {
  placeImpulse(0, 0);
  const double fs = state().fs;
  // Bilinear-transform constant for 1 kHz, about 0.0655 at 48 kHz; with it the corner lands
  // exactly on 1 kHz.
  const double K = std::tan(M_PI * 1000.0 / fs);
  const double w = 0.8;
  struct Case {
    float type;
    double b0, b1, b2, a1, a2; /* before normalising by the a0 term */
    double a0;
  };
  /* Second-order low and high pass (Q 1/sqrt(2)) and band pass of width w,
   * each at 1 kHz; 0 and negative types filter nothing. */
  const Case cases[] = {
      {1.0f, K * K, 2 * K * K, K * K, 2 * (K * K - 1), 1 - std::sqrt(2.0) * K + K * K,
       1 + std::sqrt(2.0) * K + K * K},
      {2.0f, 1, -2, 1, 2 * (K * K - 1), 1 - std::sqrt(2.0) * K + K * K, 1 + std::sqrt(2.0) * K + K * K},
      {3.0f, w * K, 0, -w * K, 2 * (K * K - 1), 1 - w * K + K * K, 1 + w * K + K * K},
      {0.5f, w * K, 0, -w * K, 2 * (K * K - 1), 1 - w * K + K * K, 1 + w * K + K * K},
      {0.0f, 1, 0, 0, 0, 0, 1},
      {-1.0f, 1, 0, 0, 0, 0, 1},
  };
  // The window opens 10 ms before the impulse, so the impulse appears at output sample 480 and not
  // at 0.
  const int start = samples(10.0);
  // The type is a float, and 0.5 must select the same band pass as 3, whereas 0 and -1 leave the
  // impulse as it is.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    PlotArgs filtered;
    filtered.filter_type = c.type;
    filtered.filter_width = static_cast<float>(w);
    std::vector<double> impulse(static_cast<size_t>(m()), 0.0);
    impulse[static_cast<size_t>(start)] = 1.0;
    std::vector<double> expected =
        runSections(impulse, {BiquadCoeffs{static_cast<float>(c.b0 / c.a0), static_cast<float>(c.b1 / c.a0),
                                           static_cast<float>(c.b2 / c.a0), static_cast<float>(c.a1 / c.a0),
                                           static_cast<float>(c.a2 / c.a0)}});
    // The filter runs first and the window cuts afterwards, so its ringing is simply chopped off
    // at 200 ms.
    std::fill(expected.begin() + samples(200.0), expected.end(), 0.0);
    expectNearCurve(plot(filtered), expected, 1e-5);
  }
  /* Frequency curves are not filtered. */
  PlotArgs freq;
  freq.domain = CAL_PLOT_FREQ;
  const std::vector<float> plain = plot(freq);
  freq.filter_type = 1.0f;
  // The curves must be identical, not just close, because the filter arguments play no part in
  // this domain.
  EXPECT_EQ(plot(freq), plain);
}

/* ---- Sets of loudspeakers and microphones ---- */

TEST_F(CalPlot, LoudspeakersAddUpAndMicrophonesAverage) {
  std::vector<double> sum(static_cast<size_t>(m()), 0.0);
  for (int spk = 0; spk < kRoomSpks; ++spk) {
    PlotArgs one;
    one.spk = uint64_t{1} << spk;
    const std::vector<float> curve = plot(one);
    // In time the loudspeakers add sample by sample with their signs, so they may cancel; the
    // microphones below are averaged as powers.
    for (size_t i = 0; i < sum.size(); ++i) sum[i] += curve[i];
  }
  PlotArgs all;
  all.spk = 0b111 | (uint64_t{1} << 7) | (uint64_t{1} << 40); /* beyond nspk: ignored */
  expectNearCurve(plot(all), sum, 1e-6);

  PlotArgs freq;
  freq.domain = CAL_PLOT_FREQ;
  freq.spk = 0b111;
  const std::vector<float> mic0 = plot(freq);
  freq.mic = 0b10;
  const std::vector<float> mic1 = plot(freq);
  freq.mic = 0b11 | (uint64_t{1} << 9);
  freq.level_db = 3.0f;
  const std::vector<float> mean = plot(freq);
  for (int i = 0; i < count(); ++i) {
    // Frequency curves hold powers, so 3 dB is a factor of 10^0.3 = 1.995, a factor that takes 6
    // dB on a time curve. Bit 9 lies beyond the microphones present and must not enter the
    // divisor, which stays 2.
    ASSERT_NEAR(mean[i], (mic0[i] + mic1[i]) / 2.0 * std::pow(10.0, 0.3), 1e-5 * mean[i]) << i;
  }
}

TEST_F(CalPlot, NoMicrophoneGivesZeros) {
  // One mask is empty and the other names only a microphone that does not exist. Both count as
  // success with a curve of zeros, and the third harmonic gives zeros as well, not NaN above its
  // limit.
  for (uint64_t mics : {uint64_t{0}, uint64_t{1} << 5}) {
    PlotArgs none;
    none.mic = mics;
    for (int domain : {CAL_PLOT_TIME, CAL_PLOT_FREQ, 3}) {
      none.domain = domain;
      const std::vector<float> out = plot(none);
      EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) << domain;
    }
  }
}

/* The frequency curve of each pair equals the smoothed power spectrum of
 * its known response (FFTW, double precision) over the same bands. */
class CalPlotRates : public CalPlot, public testing::WithParamInterface<float> {
 protected:
  // Replaces the fixed 48 kHz set-up, so the room is measured once per test, at the rate under
  // test.
  void SetUp() override { setUpRoom(GetParam()); }
};

TEST_P(CalPlotRates, FrequencyCurveFollowsTheRoom) {
  const double fs = state().fs;
  const int n2 = state().fft_ir.n;
  for (int mic = 0; mic < kRoomMics; ++mic) {
    for (int spk = 0; spk < kRoomSpks; ++spk) {
      SCOPED_TRACE(testing::Message() << "position " << mic << ", loudspeaker " << spk);
      PlotArgs pair;
      pair.domain = CAL_PLOT_FREQ;
      pair.mic = uint64_t{1} << mic;
      pair.spk = uint64_t{1} << spk;
      const std::vector<float> curve = plot(pair);
      // The reference comes from the room's defined response and not from the stored one, so the
      // comparison covers measurement, alignment and plotting together.
      const std::vector<double> power =
          caltest::powerSpectrum(caltest::roomResponse(caltest::kRoom, mic, spk, fs), n2);
      const std::vector<float> bins(power.begin(), power.end());
      for (int i = 0; i < count(); ++i) {
        const double f = state().axis.freq[i];
        // Only 50 Hz to 16 kHz is compared.
        if (f < 50.0 || f > 16000.0) continue;
        const float expected = cal_smooth_power(bins.data(), state().nbins, state().fs, state().axis.freq[i],
                                                state().axis.resolution, 1);
        ASSERT_NEAR(db(curve[i]), db(expected), 0.05) << f << " Hz";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rates, CalPlotRates, testing::Values(44100.0f, 48000.0f, 96000.0f),
                         [](const testing::TestParamInfo<float>& info) {
                           // Cast to an integer because test names may not contain a decimal
                           // point; 44100 becomes fs44100.
                           return "fs" + std::to_string(static_cast<int>(info.param));
                         });

TEST_F(CalPlot, HarmonicCurves) {
  placeImpulse(0, 0);
  const double fs = state().fs;
  PlotArgs args;
  for (int harmonic : {1, 2, 3}) {
    // The domain value is itself the harmonic number.
    args.domain = harmonic;
    const std::vector<float> curve = plot(args);
    for (int i = 0; i < count(); ++i) {
      const double f = state().axis.freq[i];
      /* Beyond fs / (2k) the band leaves the spectrum; well inside it the
       * flat spectrum of an impulse shows. */
      if (harmonic >= 2 && f > fs / (2.0 * harmonic)) {
        // At 48 kHz the second harmonic ends at 12000 Hz and the third at 8000 Hz; above that
        // there is nothing to average and NaN marks the gap.
        ASSERT_TRUE(std::isnan(curve[i])) << harmonic << ", " << f;
      } else if (f * harmonic * std::pow(2.0, 1.0 / 6.0) < 0.49 * fs) {
        // 2^(1/6) is the upper edge of the smoothing band. For harmonic 2 at 48 kHz the check
        // reaches up to about 10477 Hz, and points from there to 12000 Hz are left unchecked, as
        // their band may be cut.
        ASSERT_NEAR(curve[i], 1.0f, 1e-5f) << harmonic << ", " << f;
      }
    }
  }
}

TEST(CalSmooth, HandWorkedBands) {
  std::vector<float> ramp(1025);
  // Each bin holds its own index, so the mean over a band is the midpoint of its first and last
  // bin. For 1000 Hz, B = 42.71, the bins are 38 to 46 and the result is 42.
  for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = static_cast<float>(k);
  struct Case {
    float f, resolution;
    int harmonic;
    float expected;
  };
  /* B = f x 2 x 1025 / 48000 (x k); bins trunc(B 2^-1/6) .. trunc(B 2^1/6) - 1. */
  const Case cases[] = {
      {1000.0f, 3.0f, 1, 42.0f},                                 /* bins 38 .. 46 */
      {1000.0f, 3.0f, 2, 85.0f},                                 /* 76 .. 94 */
      {5000.0f, 3.0f, 3, 644.0f},                                /* 570 .. 718 */
      {23990.0f, 3.0f, 1, 968.0f},                               /* 912 .. 1024, cut at the end */
      {23990.0f, 3.0f, 2, NAN},                                  /* passes the end */
      {10.0f, 3.0f, 1, 0.0f},                                    /* bin 0 alone */
      {-100.0f, 3.0f, 1, 0.0f},    {30000.0f, 3.0f, 1, 1024.0f}, /* past the end: the last bin */
      {1000.0f, 0.0f, 1, 512.0f},                                /* infinitely wide: every bin */
      {1000.0f, NAN, 1, 0.0f},
  };
  for (const Case& c : cases) {
    const float got = cal_smooth_power(ramp.data(), 1025, 48000.0f, c.f, c.resolution, c.harmonic);
    // NaN never equals NaN, so the row that expects it needs its own check.
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got)) << c.f << ", " << c.harmonic;
    } else {
      EXPECT_FLOAT_EQ(got, c.expected) << c.f << ", " << c.resolution << ", " << c.harmonic;
    }
  }
}

/* ---- Option bits ---- */

TEST_F(CalPlot, EqToneAndPassCells) {
  placeImpulse(0, 0);
  const float fs = state().fs;
  // The last two cells, 10 and 11 of 12, are the tone controls; the ones before them are EQ cells.
  const int neq = state().neq;
  ASSERT_EQ(neq, 12);
  EqCell* cells = state().eq_cells[0];
  cells[0] = EqCell{5, 1000.0f, 6.0f, 2.0f};      /* bell */
  cells[1] = EqCell{2, 80.0f, 0.0f, 1.0f};        /* high pass */
  cells[2] = EqCell{22, 8000.0f, 0.0f, 1.0f};     /* low pass, A section */
  cells[neq - 2] = EqCell{3, 200.0f, 4.0f, 1.0f}; /* tone: low shelf */
  cells[neq - 1] = EqCell{4, 6000.0f, -3.0f, 1.0f};
  // The EQ gain is a linear factor, and it differs from 1 so that a case that wrongly applies or
  // omits it fails.
  state().eq_gain = 0.7f;

  // Lists the cells that must act under an option set and whether the EQ gain does. The pass-cell
  // bit picks just the high and low pass from the EQ cells, without the gain; combined with the EQ
  // bit it must not run them twice.
  struct Case {
    int32_t options;
    std::vector<int> cells;
    bool eq_gain;
  };
  const Case cases[] = {
      {0, {}, false},
      {CAL_PLOT_APPLY_EQ, {0, 1, 2}, true},
      {CAL_PLOT_APPLY_TONE, {neq - 2, neq - 1}, false},
      {CAL_PLOT_APPLY_EQ | CAL_PLOT_APPLY_TONE, {0, 1, 2, neq - 2, neq - 1}, true},
      {CAL_PLOT_PASS_CELLS, {1, 2}, false},
      {CAL_PLOT_PASS_CELLS | CAL_PLOT_APPLY_EQ, {0, 1, 2}, true},
  };
  const int start = samples(10.0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    std::vector<BiquadCoeffs> sections;
    for (int cell : c.cells) {
      BiquadCoeffs s{};
      ASSERT_EQ(cal_eqdesign(&s, cells[cell].type, cells[cell].freq, cells[cell].gain, cells[cell].qfct, fs),
                0);
      sections.push_back(s);
    }
    std::vector<double> impulse(static_cast<size_t>(m()), 0.0);
    // The gain is put on the impulse, which is equivalent because the sections are linear: a
    // factor before them equals a factor after them.
    impulse[static_cast<size_t>(start)] = c.eq_gain ? 0.7f : 1.0f;
    std::vector<double> expected = runSections(impulse, sections);
    std::fill(expected.begin() + samples(200.0), expected.end(), 0.0);
    PlotArgs args;
    args.options = c.options;
    expectNearCurve(plot(args), expected, 1e-5);
  }

  /* Filtering the response and evaluating the cells' |H|^2 agree. */
  PlotArgs freq;
  freq.options = CAL_PLOT_APPLY_EQ | CAL_PLOT_APPLY_TONE;
  freq.domain = CAL_PLOT_FREQ;
  const std::vector<float> curve = plot(freq);
  std::vector<float> chain(static_cast<size_t>(count()));
  ASSERT_EQ(cal_freqplotspkeq(0, 1, 0, chain.data()), 0);
  // The chain curve leaves out the EQ gain. It is a power, so the gain enters squared, 0.7 * 0.7 =
  // 0.49.
  for (int i = 0; i < count(); ++i) ASSERT_NEAR(db(curve[i]), db(chain[i] * 0.7 * 0.7), 0.05) << i;
}

TEST_F(CalPlot, CrossoversOnSubwoofersAndOthers) {
  placeImpulse(0, 0);
  const double fs = state().fs;
  // sub decides the side: with loudspeaker 0's bit set it gets the low pass, otherwise the high
  // pass. In the two order-3 cases a flag moves the corners apart, to 300 * 1.5 = 450 Hz for the
  // low pass and 300 / 1.5 = 200 Hz for the high pass.
  struct Case {
    CalXover xover;
    int32_t options;
    uint64_t sub;
    bool low;
    double corner;
  };
  const Case cases[] = {
      {{1, 2, 300.0f, 0, 0, 0, 0}, CAL_PLOT_APPLY_XO, 1, true, 300.0},
      {{1, 2, 300.0f, 0, 0, 0, 0}, CAL_PLOT_APPLY_XO, 0, false, 300.0},
      {{1, 3, 300.0f, 0, 1, 0, 0}, CAL_PLOT_APPLY_XO, 1, true, 450.0},
      {{1, 3, 300.0f, 0, 1, 0, 0}, CAL_PLOT_APPLY_XO, 0, false, 200.0},
      {{2, 4, 300.0f, 0, 0, 0, 0}, CAL_PLOT_BASS_MGMT, 0, false, 300.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.xover.kind << ", order " << c.xover.order << ", sub "
                                    << c.sub);
    state().xover[0] = c.xover;
    PlotArgs args;
    args.options = c.options;
    args.sub = c.sub;
    args.domain = CAL_PLOT_FREQ;
    const int order = c.xover.order;
    const bool lr = c.xover.kind == 2;
    expectCurveDb(plot(args), smoothed([&](double f) {
                    // A Linkwitz-Riley filter is a Butterworth filter of half the order run twice,
                    // so its power is the square, 0.25 or -6 dB at the corner. The high side uses
                    // 1 - half because Butterworth low and high powers at one corner add up to 1.
                    const double half = lr ? caltest::butterworthLowPower(order / 2, f, c.corner, fs) : 0.0;
                    if (lr) return c.low ? half * half : (1.0 - half) * (1.0 - half);
                    return c.low ? caltest::butterworthLowPower(order, f, c.corner, fs)
                                 : caltest::butterworthHighPower(order, f, c.corner, fs);
                  }),
                  0.05);
  }
  /* Without the crossover bits, or with a crossover of kind 0, nothing is filtered. */
  PlotArgs plain;
  state().xover[0] = CalXover{0, 2, 300.0f, 0, 0, 0, 0};
  plain.options = CAL_PLOT_APPLY_XO;
  const std::vector<float> unfiltered = plot(plain);
  state().xover[0] = CalXover{1, 2, 300.0f, 0, 0, 0, 0};
  plain.options = 0;
  // The crossover is now of kind 1, but without an option bit it must leave the curve identical to
  // the one with kind 0.
  EXPECT_EQ(plot(plain), unfiltered);
}

/* A Linkwitz-Riley crossover of odd order has no design: the curve is
 * refused with -3 and a line naming the side; nothing is written. */
TEST_F(CalPlot, OddLinkwitzRileyOrderIsRefused) {
  // The update accepts order 3 for this kind; the refusal comes only when a plot needs the filter.
  ASSERT_EQ(cal_updateparams(0, 0, EqCell{0, 1000.0f, 0.0f, 1.0f}, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             CalXover{2, 3, 300.0f, 0, 0, 0, 0}),
            0);
  for (uint64_t sub : {uint64_t{0}, uint64_t{1}}) {
    PlotArgs args;
    args.options = CAL_PLOT_APPLY_XO;
    args.sub = sub;
    GuardedOutput out(static_cast<size_t>(m()));
    testing::internal::CaptureStderr();
    EXPECT_EQ(call(args, out.data()), -3);
    // Loudspeaker 0 asks for the low pass when its sub bit is set and for the high pass otherwise,
    // so the two passes must report different functions.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              std::string("ERROR: ") + (sub ? "kv_iir_lplinkrileyf" : "kv_iir_hplinkrileyf") +
                  " should only be called for even order filters (3 found)\n");
    EXPECT_TRUE(out.untouched());
  }
}

TEST_F(CalPlot, SubsonicFilter) {
  placeImpulse(0, 0);
  const float fs = state().fs;
  state().subsonic_hz = 40.0f;
  const CalXover x = {1, 2, 300.0f, 0, 0, 0, 0};
  state().xover[0] = x;
  BiquadCoeffs subsonic{};
  // The reference for the subsonic filter is the type 2 high pass at 40 Hz with a Q of 1.
  ASSERT_EQ(cal_eqdesign(&subsonic, 2, 40.0f, 0.0f, 1.0f, fs), 0);
  IirSosCoeffs low{}, high{};
  ASSERT_EQ(kv_iir_lplinkrileyf(&low, fs, &x), 0);
  ASSERT_EQ(cal_xover_highpass(&high, fs, &x), 0);
  // Flattens a crossover design into biquads and appends the extra sections. The place of the
  // subsonic section in the chain does not matter beyond rounding, as the filters are linear.
  auto with = [](IirSosCoeffs c, const std::vector<BiquadCoeffs>& more) {
    std::vector<BiquadCoeffs> out = sectionsOf(c);
    out.insert(out.end(), more.begin(), more.end());
    return out;
  };
  // Gives the full chain expected for an option and sub combination. The same crossed-over main
  // loudspeaker has the subsonic filter with the plain crossover bit and lacks it with bass
  // management.
  struct Case {
    int32_t options;
    uint64_t sub;
    std::vector<BiquadCoeffs> sections;
  };
  const Case cases[] = {
      /* On every curve, whatever the options... */
      {0, 0, {subsonic}},
      {CAL_PLOT_APPLY_XO, 1, with(low, {subsonic})},
      {CAL_PLOT_APPLY_XO, 0, with(high, {subsonic})},
      /* ...but with bass management not on crossed-over main loudspeakers. */
      {CAL_PLOT_BASS_MGMT, 0, with(high, {})},
      {CAL_PLOT_BASS_MGMT, 1, with(low, {subsonic})},
  };
  const int start = samples(10.0);
  std::vector<double> impulse(static_cast<size_t>(m()), 0.0);
  impulse[static_cast<size_t>(start)] = 1.0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "options " << c.options << ", sub " << c.sub);
    PlotArgs args;
    args.options = c.options;
    args.sub = c.sub;
    std::vector<double> expected = runSections(impulse, c.sections);
    std::fill(expected.begin() + samples(200.0), expected.end(), 0.0);
    expectNearCurve(plot(args), expected, 1e-4);
  }
  /* Below 20 Hz it is off. */
  state().subsonic_hz = 19.9f;
  std::vector<double> expected = impulse;
  std::fill(expected.begin() + samples(200.0), expected.end(), 0.0);
  // A relative tolerance of 0 leaves just the fixed 1e-9, so the impulse must come through
  // unfiltered.
  expectNearCurve(plot(PlotArgs{}), expected, 0.0);
}

/* ---- Bass management ---- */

class CalPlotBass : public CalPlot {
 protected:
  void SetUp() override {
    // The base set-up comes first: the crossovers are written into the state it initialises, and
    // cal_plotmics needs the measured responses.
    CalPlot::SetUp();
    state().xover[0] = CalXover{1, 2, 100.0f, 0, 0, 0, 0};
    state().xover[1] = CalXover{2, 4, 120.0f, 0, 0, 0, 0};
    /* Set A: the subwoofer-like loudspeaker 2; set B: loudspeakers 0 and 2. */
    cal_plotmics(0, 0b01, 0b100, 0b101, 0.0f, 200.0f, -10.0f);
  }

  /* The bass part a bass-managed curve adds: plot at the microphone,
   * low-passed by the loudspeaker's crossover, cut at the window. */
  std::vector<double> bassPart(const float* plot, int spk) {
    IirSosCoeffs lowpass{};
    EXPECT_EQ(kv_iir_lplinkrileyf(&lowpass, state().fs, &state().xover[spk]), 0);
    // The low pass runs over the whole prepared curve and the cut follows, so the filter sees the
    // samples in the same order as in the plot.
    std::vector<double> part = runSections(std::vector<double>(plot, plot + m()), sectionsOf(lowpass));
    std::fill(part.begin() + samples(200.0), part.end(), 0.0);
    return part;
  }

  std::vector<double> crossedOver(uint64_t spk) {
    PlotArgs args;
    // sub stays 0, so this is the high-passed share of a bass-managed curve, without any bass
    // part.
    args.options = CAL_PLOT_APPLY_XO;
    args.spk = spk;
    return toDouble(plot(args));
  }
};

TEST_F(CalPlotBass, BassPartIsAddedToTheHighPassedResponse) {
  // Set A was prepared for microphone 0, the one plotted. Its curve goes through the crossover of
  // loudspeaker 1, because that loudspeaker's missing bass is being replaced.
  const std::vector<double> part_a = bassPart(buffers().plot_a[0], 1);
  std::vector<double> expected = crossedOver(0b10);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] += part_a[i];
  PlotArgs managed;
  managed.options = CAL_PLOT_BASS_MGMT;
  managed.spk = 0b10;
  expectNearCurve(plot(managed), expected, 1e-5);

  /* The bass loudspeaker takes its part from set B. */
  const std::vector<double> part_b = bassPart(buffers().plot_b[0], 1);
  expected = crossedOver(0b10);
  for (size_t i = 0; i < expected.size(); ++i) expected[i] += part_b[i];
  // Naming the plotted loudspeaker as the bass loudspeaker changes nothing but the source of the
  // part, from plot_a to plot_b.
  managed.bass_spk = 1;
  expectNearCurve(plot(managed), expected, 1e-5);
}

TEST_F(CalPlotBass, BassPartOncePerMicrophone) {
  PlotArgs managed;
  managed.options = CAL_PLOT_BASS_MGMT;
  managed.spk = 0b11;
  const std::vector<float> every = plot(managed);
  managed.options |= CAL_PLOT_SUB_ONCE;
  const std::vector<float> once = plot(managed);
  /* Without the bit each crossed-over loudspeaker adds its own part; with it
   * only the first (loudspeaker 0). */
  const std::vector<double> second = bassPart(buffers().plot_a[0], 1);
  std::vector<double> difference(every.size());
  // Everything the two curves share cancels, including loudspeaker 0's bass part, and what remains
  // is the part of loudspeaker 1.
  for (size_t i = 0; i < every.size(); ++i) difference[i] = static_cast<double>(every[i]) - once[i];
  // Scaled to the full curve and not to the difference, because the rounding errors of a
  // subtraction follow the size of its operands.
  const double tolerance = 1e-5 * maxAbs(toDouble(every));
  for (size_t i = 0; i < every.size(); ++i) ASSERT_NEAR(difference[i], second[i], tolerance) << i;
}

TEST_F(CalPlot, PlotMicsPreparesBothSets) {
  ASSERT_EQ(cal_updateparams(0, 0, EqCell{0, 1000.0f, 0.0f, 1.0f}, 0, 3.0f, 1.0f, 0.0f, 0.0f, 0.0f,
                             CalXover{1, 2, 500.0f, 0, 0, 0, 0}),
            0);
  /* The crossover bits are dropped: set A's curve is the plain trimmed one. */
  cal_plotmics(CAL_PLOT_APPLY_TRIM | CAL_PLOT_APPLY_XO | CAL_PLOT_BASS_MGMT, 0b11 | (uint64_t{1} << 20),
               0b001, 0b111, -2.0f, 200.0f, -10.0f);
  for (int mic = 0; mic < kRoomMics; ++mic) {
    SCOPED_TRACE(mic);
    PlotArgs args;
    args.options = CAL_PLOT_APPLY_TRIM;
    args.mic = uint64_t{1} << mic;
    args.level_db = -2.0f;
    const std::vector<float> a = plot(args);
    // Set A holds one loudspeaker, so no level reduction applies and the prepared curve must match
    // the plotted one exactly.
    EXPECT_TRUE(std::equal(a.begin(), a.end(), buffers().plot_a[mic]));
    /* Three loudspeakers in set B: 15 log10(3) = 7.16 dB lower. */
    args.spk = 0b111;
    const std::vector<float> b = plot(args);
    // As an amplitude factor this is 3^(-0.75), about 0.439.
    const double lower = std::pow(10.0, -15.0 * std::log10(3.0) / 20.0);
    EXPECT_NEAR(20.0 * std::log10(lower), -7.16, 0.005);
    const double tolerance = 1e-6 * maxAbs(toDouble(b));
    for (int i = 0; i < m(); ++i) ASSERT_NEAR(buffers().plot_b[mic][i], b[i] * lower, tolerance) << i;
  }
  /* An empty set leaves its curves as they were. */
  const std::vector<float> before(buffers().plot_b[0], buffers().plot_b[0] + m());
  // Set A and the window change in this call while set B is empty, so any rewriting of plot_b
  // would show in the comparison.
  cal_plotmics(0, 0b1, 0b010, 0, 0.0f, 100.0f, 0.0f);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), buffers().plot_b[0]));
}

/* ---- Curves never leave the caller's arrays ---- */

TEST_F(CalPlot, OutputStaysInsideTheArrays) {
  /* Trims at both ends of their range. */
  for (float delay : {-50.0f, 50.0f}) {
    // Negative and positive delays shift the read position in opposite directions, so both ends of
    // the response array are put under strain.
    ASSERT_EQ(cal_updateparams(0, 0, EqCell{0, 1000.0f, 0.0f, 1.0f}, 0, 0.0f, delay, 0.0f, 0.0f, 0.0f,
                               CalXover{0, 2, 1000.0f, 0, 0, 0, 0}),
              0);
    for (float len : {1e9f, -5.0f, NAN, INFINITY, 0.0f}) {
      for (float start : {1e9f, -1e9f, NAN, -INFINITY, INFINITY, 600.0f, -600.0f}) {
        for (int domain : {CAL_PLOT_TIME, CAL_PLOT_FREQ, 2, 1000}) {
          SCOPED_TRACE(testing::Message() << "delay " << delay << ", length " << len << ", start " << start
                                          << ", domain " << domain);
          PlotArgs args;
          args.options = CAL_PLOT_APPLY_TRIM;
          args.len_ms = len;
          args.start_ms = start;
          args.domain = domain;
          // The values are not looked at here; plot itself checks that the call succeeds and that
          // the guard survives, for all 280 combinations.
          plot(args);
        }
      }
    }
  }
  PlotArgs negative;
  negative.domain = -1;
  // With no output area at all, the first value written would already hit the guard.
  GuardedOutput refused(0);
  EXPECT_EQ(call(negative, refused.data()), -3);
  EXPECT_TRUE(refused.untouched());
}

TEST_F(CalPlot, AxisCountsAndWidthsOfAnyKind) {
  PlotArgs args;
  args.domain = CAL_PLOT_FREQ;
  /* The densest axis the record holds. */
  cal_setfreqaxis(&state(), 3.0f, 1000.0f, 1.0f, 96000.0f);
  ASSERT_LE(count(), CAL_AXIS_MAX_POINTS);
  // The lower bound makes sure the axis really comes close to the limit, as a sparse one would
  // prove nothing.
  ASSERT_GT(count(), CAL_AXIS_MAX_POINTS * 9 / 10);
  plot(args);
  // A resolution of 0, below 0 or not finite goes through both the axis set-up and the smoothing;
  // the output is sized by whatever count results.
  for (float resolution : {0.0f, -3.0f, NAN, INFINITY, 1e-30f}) {
    cal_setfreqaxis(&state(), resolution, 6.0f, 20.0f, 24000.0f);
    plot(args);
  }
  /* A count the array cannot hold writes the array's worth, a negative one nothing. */
  state().axis.count = 5000;
  // The array is sized by hand because plot would take its length from the count, 5000 here, and
  // so hide a write past the limit.
  GuardedOutput most(CAL_AXIS_MAX_POINTS);
  ASSERT_EQ(call(args, most.data()), 0);
  EXPECT_TRUE(most.guardIntact());
  std::vector<float> eq(CAL_AXIS_MAX_POINTS + kGuard, kSentinel);
  ASSERT_EQ(cal_freqplotspkeq(0, 1, 0, eq.data()), 0);
  EXPECT_EQ(eq[CAL_AXIS_MAX_POINTS], kSentinel);
  state().axis.count = -7;
  // A count of -7 cast to size_t would be an enormous length, which is another reason to bypass
  // plot; the call succeeds and writes nothing.
  GuardedOutput none(0);
  ASSERT_EQ(call(args, none.data()), 0);
  EXPECT_TRUE(none.untouched());
}
