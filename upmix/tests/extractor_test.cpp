/*
 * Runs the ambience extractor on noise, sines and silence and compares its output with values
 * worked out by hand. The defaults fill a parameter record, init derives coefficients from it into
 * a state, and the pair carries the matrix and the level gain that move as frames pass. The tests
 * pick flags so that the matrix, the limiter or the level match can be judged without the others.
 * Buffers are kFrame samples long, and a stream must be fed in order because its gains are
 * smoothed over time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "alloc_watch.h"
#include "extractor_internal.h"
#include "signals.h"
#include "testsupport/signals.h"

namespace {

using upmix_test::kFrame;

// Negative flags keep the default set; zero or more replaces it, so 0 is a real choice that turns
// every bit off.
struct Extractor {
  M2nExtractorParams params{};
  M2nExtractorState state{};
  M2nExtractorPair pair{};

  // The order matters: the defaults would overwrite a flag set earlier, and init must see the
  // final flags because it derives the state from params.
  explicit Extractor(int flags = -1, float fs = 48000.0f) {
    m2n_extractor_defaults(&params);
    if (flags >= 0) params.flags = flags;
    m2n_extractor_init(&params, kFrame, &state, &pair, fs);
  }
  // Runs the whole signal frame by frame; returns the output pair.
  std::vector<std::vector<float>> run(const std::vector<float>& l, const std::vector<float>& r) {
    std::vector<std::vector<float>> out(2, std::vector<float>(l.size()));
    // A last partial frame is not processed and stays zero in the output, so the tests use whole
    // multiples of kFrame.
    for (size_t start = 0; start + kFrame <= l.size(); start += kFrame) {
      const float* in[2] = {l.data() + start, r.data() + start};
      float* o[2] = {out[0].data() + start, out[1].data() + start};
      m2n_extractor_run(&state, &pair, in, o);
    }
    return out;
  }
};

// Mean square over the half-open range from..to, summed in double so that long ranges lose no
// precision; to must be greater than from.
double power(const std::vector<float>& x, size_t from, size_t to) {
  double sum = 0.0;
  for (size_t n = from; n < to; ++n) sum += static_cast<double>(x[n]) * x[n];
  return sum / static_cast<double>(to - from);
}

}  // namespace

TEST(AmbienceExtractor, DerivedValuesAt48kHz) {
  Extractor e;
  const M2nExtractorState& s = e.state;
  const double fs = 48000.0;
  // Smoothing coefficient of a value updated once per frame: 1200 ms is 57600 samples, and 1 -
  // exp(-512 / 57600) gives 0.00885.
  auto perFrame = [&](double ms) { return 1.0 - std::exp(-kFrame / (ms * fs / 1000.0)); };
  // The same for a value updated with every sample: 20 ms is 960 samples, and 1 - exp(-1 / 960)
  // gives 0.001041.
  auto perSample = [&](double ms) { return 1.0 - std::exp(-1.0 / (ms * fs / 1000.0)); };
  struct Row {
    const char* label;
    double value, independent, listed;
  } rows[] = {
      {"g_d", s.direct_gain, std::pow(10.0, -12.0 / 20.0), 0.2512},
      {"makeup", s.makeup, std::pow(10.0, 8.0 / 20.0), 2.512},
      {"jump", s.jump, std::pow(10.0, 1.2), 15.85},
      {"slow jump", s.limiter.slow_jump, std::pow(10.0, 1.2), 15.85},
      {"k_power_rise", s.k_power_rise, perFrame(1200), 0.00885},
      {"k_power_fall", s.k_power_fall, perFrame(1200), 0.00885},
      {"k_adapt_min", s.k_adapt_min, perFrame(60), 0.1629},
      {"k_adapt_rise", s.k_adapt_rise, 1.0, 1.0},
      {"k_adapt_fall", s.k_adapt_fall, 1.0, 1.0},
      {"k_matrix_rise", s.k_matrix_rise, 1.0, 1.0},
      {"k_matrix_fall", s.k_matrix_fall, perSample(20), 0.001041},
      {"k_matrix_min", s.k_matrix_min, perSample(60), 0.000347},
      {"k_slow_rise", s.limiter.k_slow_rise, perFrame(1000), 0.01061},
      {"k_slow_fall", s.limiter.k_slow_fall, perFrame(1000), 0.01061},
      {"k_attack", s.limiter.k_attack, perSample(0.5), 0.04081},
      {"k_release", s.limiter.k_release, perSample(5), 0.004158},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // The tolerance is absolute below 1 and relative above it, which leaves room for
    // single-precision rounding of the larger gains.
    EXPECT_NEAR(row.value, row.independent, 1e-6 * std::max(1.0, row.independent));
    EXPECT_NEAR(row.value, row.listed, 0.0005 * row.listed);
  }
  // Equal lengths at both rates are expected, since the length comes from halving the frame: 128
  // samples last 2.67 ms at 48 kHz and 2.90 ms at 44.1 kHz.
  EXPECT_EQ(s.limiter.subblock, 128);
  Extractor at44(-1, 44100.0f);
  EXPECT_EQ(at44.state.limiter.subblock, 128);
}

TEST(AmbienceExtractor, PassesTheInputWhenNothingIsOn) {
  const std::vector<float> l = testsupport::gaussianNoise(1, kFrame * 20, 300.0f);
  const std::vector<float> r = testsupport::gaussianNoise(2, kFrame * 20, 100.0f);
  // The second set keeps the adaptive path running but holds the matrix at identity and the level
  // gain off. The comparison is exact, so a gain that merely rounds close to 1 would fail.
  for (int flags : {0, M2N_EXTRACT_ADAPTIVE | M2N_EXTRACT_IDENTITY | M2N_EXTRACT_LEVEL_OFF}) {
    SCOPED_TRACE(flags);
    Extractor e(flags);
    const auto out = e.run(l, r);
    EXPECT_EQ(out[0], l);
    EXPECT_EQ(out[1], r);
  }
}

TEST(AmbienceExtractor, LowersTheDirectPartAndKeepsTheAmbience) {
  const int flags = M2N_EXTRACT_ADAPTIVE | M2N_EXTRACT_LEVEL_OFF;
  const size_t length = kFrame * 200;
  // The first 150 frames, 1.6 s at 48 kHz, are left for the smoothed powers and the matrix to
  // settle and are not judged.
  const size_t tail = kFrame * 150;
  {
    SCOPED_TRACE("identical channels: coherence stops at 0.98");
    const std::vector<float> x = testsupport::gaussianNoise(3, length, 200.0f);
    Extractor e(flags);
    const auto out = e.run(x, x);
    // Lambda = 0.02, direct 0.98: the sum of the matrix row is
    // (2 * 0.98 * g_d + 0.02) / 1.98.
    const double gd = std::pow(10.0, -12.0 / 20.0);
    // With g_d = 0.2512 this is (0.4923 + 0.02) / 1.98, about 0.2588, slightly above g_d because a
    // little ambience is always assumed.
    const double expected = (2.0 * 0.98 * gd + 0.02) / 1.98;
    // The step of 97 shares no factor with the frame length, so the samples checked fall at
    // changing positions within the frame.
    for (size_t n = tail; n < length; n += 97) EXPECT_NEAR(out[0][n], expected * x[n], 1e-3 * 200.0);
    // Both inputs carry the same sample, so the two matrix entries that feed the left output act
    // as their sum.
    EXPECT_NEAR(e.pair.matrix[0] + e.pair.matrix[2], expected, 1e-4);
  }
  {
    SCOPED_TRACE("channels in opposite phase are all ambience");
    const std::vector<float> x = testsupport::gaussianNoise(4, length, 200.0f);
    std::vector<float> minus(x.size());
    for (size_t n = 0; n < x.size(); ++n) minus[n] = -x[n];
    Extractor e(flags);
    const auto out = e.run(x, minus);
    // Exact from the first sample, so the matrix may not drift from identity even while it adapts.
    EXPECT_EQ(out[0], x);
    EXPECT_EQ(out[1], minus);
  }
  {
    SCOPED_TRACE("uncorrelated channels of equal level pass at about unity");
    const std::vector<float> l = testsupport::gaussianNoise(5, length, 200.0f);
    const std::vector<float> r = testsupport::gaussianNoise(6, length, 200.0f);
    Extractor e(flags);
    const auto out = e.run(l, r);
    // Finite stretches of independent noise still show a small chance correlation, hence half a dB
    // of room instead of an exact match.
    EXPECT_NEAR(10.0 * std::log10(power(out[0], tail, length) / power(l, tail, length)), 0.0, 0.5);
    EXPECT_NEAR(10.0 * std::log10(power(out[1], tail, length) / power(r, tail, length)), 0.0, 0.5);
  }
}

TEST(AmbienceExtractor, SilenceGivesSilenceWithoutNaN) {
  Extractor e;
  const std::vector<float> zero(kFrame * 50, 0.0f);
  const auto out = e.run(zero, zero);
  for (const auto& channel : out)
    for (float v : channel) ASSERT_EQ(v, 0.0f);
  // A ratio of two zero powers would be NaN, and a NaN held in a smoothed gain would spoil later
  // frames even if these outputs were still zero.
  EXPECT_TRUE(std::isfinite(e.pair.level_gain));
  EXPECT_TRUE(std::isfinite(e.pair.matrix[0]) && std::isfinite(e.pair.matrix[1]));
}

TEST(AmbienceExtractor, LimiterStartsAtItsFloorAndRecovers) {
  Extractor e(M2N_EXTRACT_LIMITER);
  std::vector<float> l(kFrame * 600), r(kFrame * 600);
  for (size_t n = 0; n < l.size(); ++n) l[n] = r[n] = 800.0f * std::sin(0.03f * n);
  const auto out = e.run(l, r);
  // Make-up 1 dB, floor -12 dB: the first frames sit at -11 dB.
  const size_t n1 = kFrame + 300;
  EXPECT_NEAR(out[0][n1] / l[n1], std::pow(10.0, -11.0 / 20.0), 2e-3);
  // Once the slow level has caught up, only the make-up remains.
  const size_t n2 = l.size() - 100;
  EXPECT_NEAR(out[0][n2] / l[n2], std::pow(10.0, 1.0 / 20.0), 2e-3);
}

TEST(AmbienceExtractor, LevelMatchAimsAtTheTargetRatio) {
  struct Case {
    const char* label;
    int flags;
    // Output power over input power in dB. At 0 dB the -4 dB target calls for a 4 dB cut, so 8 dB
    // of make-up leaves 4. At -20 dB the target would call for a 16 dB boost, but it stops at 12,
    // giving 16 in total.
    float out_over_in_db;
    double expected_db;
  } cases[] = {
      {"at the target ratio only the make-up remains", M2N_EXTRACT_LEVEL, -4.0f, 8.0},
      {"a louder output is corrected to the target", M2N_EXTRACT_LEVEL, 0.0f, 8.0 - 4.0},
      {"below the floor the correction stops", M2N_EXTRACT_LEVEL, -20.0f, 8.0 - 4.0 + 12.0},
      {"without the level bit: make-up only", 0, 0.0f, 8.0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Extractor e(k.flags);
    std::vector<float> l(kFrame, 1.0f), r(kFrame, 1.0f);
    float* io[2] = {l.data(), r.data()};
    const float inPower = 50.0f;
    for (int frame = 0; frame < 3000; ++frame) {
      // The call scales the buffers in place; refilling them with ones keeps the gains of
      // successive frames from multiplying and makes each sample read back as the gain itself.
      std::fill(l.begin(), l.end(), 1.0f);
      std::fill(r.begin(), r.end(), 1.0f);
      // These are powers, so dB are divided by 10 here, while the amplitude read back below uses
      // 20.
      m2n_extractor_level_match(&e.state, &e.pair, io, inPower * std::pow(10.0f, k.out_over_in_db / 10.0f),
                                inPower);
    }
    // The last sample is read because the gain may still be moving within a frame.
    EXPECT_NEAR(20.0 * std::log10(l[kFrame - 1]), k.expected_db, 0.02);
    EXPECT_EQ(l[kFrame - 1], r[kFrame - 1]);
  }
}

TEST(AmbienceExtractor, ProcessingIsDeterministicAndAllocatesNothing) {
  const std::vector<float> l = testsupport::gaussianNoise(7, kFrame * 40, 500.0f);
  std::vector<float> r = testsupport::gaussianNoise(8, kFrame * 40, 200.0f);
  // Mixing part of the left channel into the right gives partly correlated input, so the matrix
  // has to move between its extremes.
  for (size_t n = 0; n < r.size(); ++n) r[n] += 0.7f * l[n];
  Extractor a, b;
  std::vector<float> outL(kFrame), outR(kFrame), outL2(kFrame), outR2(kFrame);
  for (size_t start = 0; start < l.size(); start += kFrame) {
    const float* in[2] = {l.data() + start, r.data() + start};
    float* oa[2] = {outL.data(), outR.data()};
    float* ob[2] = {outL2.data(), outR2.data()};
    // The counter is read right around one call, after the buffers exist, so allocations by the
    // test itself do not count.
    const std::size_t before = upmix_test::allocationCount();
    m2n_extractor_run(&a.state, &a.pair, in, oa);
    EXPECT_EQ(upmix_test::allocationCount(), before);
    m2n_extractor_run(&b.state, &b.pair, in, ob);
    ASSERT_EQ(outL, outL2);
    ASSERT_EQ(outR, outR2);
    for (float v : outL) ASSERT_TRUE(std::isfinite(v));
  }
}
