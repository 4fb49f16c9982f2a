#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "alloc_watch.h"
#include "m2n.h"
#include "signals.h"
#include "spectral_internal.h"
#include "testsupport/signals.h"

namespace {

using upmix_test::kFrame;

// One stage with three outputs and the second output set, fed frame by frame.
struct Spectral {
  M2nSpectralParams params{};
  M2nSpectralState state{};
  M2nSpectralBuffers buffers{};
  std::array<std::vector<float>, 2> prev{std::vector<float>(kFrame), std::vector<float>(kFrame)};
  std::array<std::vector<float>, 3> out, extra;

  explicit Spectral(void (*adjust)(M2nSpectralParams&) = nullptr, float fs = 48000.0f) {
    m2n_spectral_defaults(&params);
    if (adjust) adjust(params);
    for (auto& o : out) o.assign(kFrame, 0.0f);
    for (auto& e : extra) e.assign(kFrame, 0.0f);
    EXPECT_EQ(m2n_spectral_alloc(&state, &buffers, &params, kFrame, fs, 3), M2N_OK);
  }
  ~Spectral() { m2n_spectral_free(&buffers); }

  // Processes the next frame of left and right; out holds the result.
  void run(const float* left, const float* right) {
    const float* previous[2] = {prev[0].data(), prev[1].data()};
    const float* current[2] = {left, right};
    for (auto& o : out) std::fill(o.begin(), o.end(), 0.0f);
    float* outputs[5] = {out[0].data(), out[1].data(), out[2].data(), nullptr, nullptr};
    float* extras[3] = {extra[0].data(), extra[1].data(), extra[2].data()};
    m2n_spectral_process(&state, &buffers, previous, current, outputs, extras);
    std::copy(left, left + kFrame, prev[0].begin());
    std::copy(right, right + kFrame, prev[1].begin());
  }
};

double power(const std::vector<float>& x) { return std::inner_product(x.begin(), x.end(), x.begin(), 0.0); }

// Output and input powers summed over the last frames of a run.
struct Powers {
  double in[2] = {0, 0};
  double out[3] = {0, 0, 0};
};

Powers runSignals(Spectral& s, const std::vector<float>& left, const std::vector<float>& right,
                  int measured) {
  Powers p;
  const int frames = static_cast<int>(left.size()) / kFrame;
  for (int f = 0; f < frames; ++f) {
    s.run(left.data() + f * kFrame, right.data() + f * kFrame);
    if (f < frames - measured) continue;
    for (int o = 0; o < 3; ++o) p.out[o] += power(s.out[o]);
    for (int c = 0; c < 2; ++c) p.in[c] += power(s.prev[c]);
  }
  return p;
}

double db(double ratio) { return 10.0 * std::log10(ratio); }

}  // namespace

// Band counts per sample rate at frame 512.
struct BandCase {
  float fs;
  int bands;
};

class SpectralBands : public ::testing::TestWithParam<BandCase> {};

TEST_P(SpectralBands, CountPerSampleRate) {
  int edges[M2N_SPECTRAL_MAX_BANDS];
  EXPECT_EQ(m2n_spectral_band_edges(edges, kFrame, GetParam().fs), GetParam().bands);
}

INSTANTIATE_TEST_SUITE_P(Rates, SpectralBands,
                         ::testing::Values(BandCase{48000.0f, 68}, BandCase{44100.0f, 70},
                                           BandCase{96000.0f, 55}),
                         [](const ::testing::TestParamInfo<BandCase>& info) {
                           return std::to_string(static_cast<int>(info.param.fs)) + "Hz";
                         });

TEST(SpectralBands, EdgesAt48kHz) {
  std::vector<int> expected;
  for (int b = 1; b <= 43; ++b) expected.push_back(b);
  for (int e : {45, 47, 49, 51, 53,  55,  57,  59,  61,  64,  67,  70, 73,
                76, 79, 83, 87, 108, 135, 169, 212, 266, 334, 420, 512})
    expected.push_back(e);
  int edges[M2N_SPECTRAL_MAX_BANDS];
  const int bands = m2n_spectral_band_edges(edges, kFrame, 48000.0f);
  EXPECT_EQ(std::vector<int>(edges, edges + bands), expected);
}

TEST(SpectralBands, InterpolationWeightsFollowTheBandCentres) {
  M2nSpectralState state{};
  state.bands = m2n_spectral_band_edges(state.edge, kFrame, 48000.0f);
  m2n_spectral_band_weights(&state);
  EXPECT_EQ(state.direct_bands, 43);  // bins 1..42 map to their own bands
  EXPECT_EQ(state.first_centre, 43);
  EXPECT_FLOAT_EQ(state.weight[43], 1.0f);         // centre 44 after 43
  EXPECT_FLOAT_EQ(state.weight[44], 1.0f / 2.0f);  // centre 46
  EXPECT_FLOAT_EQ(state.weight[67], 1.0f / (466 - 377));
}

// More bands than the table holds: refused before a 141st edge is written.
TEST(SpectralBands, TooManyBandsAreRefusedWithinTheTable) {
  int edges[M2N_SPECTRAL_MAX_BANDS + 8];
  std::fill(std::begin(edges), std::end(edges), -7);
  EXPECT_EQ(m2n_spectral_band_edges(edges, 1 << 20, 8000.0f), M2N_TOO_LARGE);
  for (int i = M2N_SPECTRAL_MAX_BANDS; i < M2N_SPECTRAL_MAX_BANDS + 8; ++i) EXPECT_EQ(edges[i], -7) << i;
  EXPECT_GT(edges[M2N_SPECTRAL_MAX_BANDS - 1], 0);
}

TEST(SpectralFrontUpmix, RefusesBadRatesAndFrames) {
  M2nSpectralParams params;
  m2n_spectral_defaults(&params);
  M2nSpectralState state;
  M2nSpectralBuffers buffers{};
  EXPECT_EQ(m2n_spectral_alloc(&state, &buffers, &params, kFrame, 0.0f, 3), M2N_BAD_PARAMETER);
  EXPECT_EQ(m2n_spectral_alloc(&state, &buffers, &params, 1, 48000.0f, 3), M2N_BAD_PARAMETER);
}

// Bypass with plain windows: analysis and resynthesis reproduce each input
// one frame late.
TEST(SpectralFrontUpmix, BypassResynthesisesTheInputOneFrameLate) {
  Spectral s([](M2nSpectralParams& p) {
    p.flags &= ~(M2N_SPECTRAL_MIX_AFTER | M2N_SPECTRAL_WINDOW_MIX | M2N_SPECTRAL_BASS);
    p.dry_mix = 1.0f;
  });
  ASSERT_TRUE(s.state.flags & M2N_SPECTRAL_BYPASS);
  const std::vector<float> left = testsupport::gaussianNoise(1, 6 * kFrame, 1000.0f);
  const std::vector<float> right = testsupport::gaussianNoise(2, 6 * kFrame, 1000.0f);
  for (int f = 0; f < 6; ++f) {
    s.run(left.data() + f * kFrame, right.data() + f * kFrame);
    if (f == 0) continue;
    for (int i = 0; i < kFrame; ++i) {
      ASSERT_NEAR(s.out[0][i], left[(f - 1) * kFrame + i], 0.05f) << "frame " << f << " sample " << i;
      ASSERT_NEAR(s.out[1][i], right[(f - 1) * kFrame + i], 0.05f);
      ASSERT_EQ(s.out[2][i], 0.0f);
    }
  }
}

// Dry mix after the synthesis (the engine's form without a centre output):
// left and right are exactly the previous frames, the centre is silent.
TEST(SpectralFrontUpmix, DryMixPassesThePreviousFrame) {
  Spectral s([](M2nSpectralParams& p) { p.dry_mix = 1.0f; });
  const std::vector<float> left = testsupport::gaussianNoise(3, 4 * kFrame, 1000.0f);
  const std::vector<float> right = testsupport::gaussianNoise(4, 4 * kFrame, 1000.0f);
  for (int f = 0; f < 4; ++f) {
    s.run(left.data() + f * kFrame, right.data() + f * kFrame);
    for (int i = 0; i < kFrame; ++i) {
      const float expectedLeft = f == 0 ? 0.0f : left[(f - 1) * kFrame + i];
      const float expectedRight = f == 0 ? 0.0f : right[(f - 1) * kFrame + i];
      ASSERT_EQ(s.out[0][i], expectedLeft);
      ASSERT_EQ(s.out[1][i], expectedRight);
      ASSERT_EQ(s.out[2][i], 0.0f);
    }
  }
}

// Identical channels: the coherence stops at 0.98, so 2 % is ambience and
// the direct part goes to the centre; the total power is kept.
TEST(SpectralFrontUpmix, MonoGoesToTheCentre) {
  Spectral s;
  const std::vector<float> mono = testsupport::gaussianNoise(5, 80 * kFrame, 1000.0f);
  const Powers p = runSignals(s, mono, mono, 20);
  const double input = p.in[0] + p.in[1];
  const double output = p.out[0] + p.out[1] + p.out[2];
  EXPECT_NEAR(db(output / input), 0.0, 1.0);
  EXPECT_GT(p.out[2] / output, 0.9);
  EXPECT_LT(db(p.out[0] / p.out[2]), -13.0);
  EXPECT_LT(db(p.out[1] / p.out[2]), -13.0);
}

// Uncorrelated channels of equal level: hardly any centre (what remains
// comes from the coherence a few frames of noise show in narrow bands); left
// and right keep their ambience at unity side gain.
TEST(SpectralFrontUpmix, UncorrelatedChannelsStayOnTheSides) {
  Spectral s;
  const std::vector<float> left = testsupport::gaussianNoise(6, 80 * kFrame, 1000.0f);
  const std::vector<float> right = testsupport::gaussianNoise(7, 80 * kFrame, 1000.0f);
  const Powers p = runSignals(s, left, right, 20);
  EXPECT_LT(db(p.out[2] / (p.in[0] + p.in[1])), -10.0);
  EXPECT_NEAR(db(p.out[0] / p.in[0]), 0.0, 1.5);
  EXPECT_NEAR(db(p.out[1] / p.in[1]), 0.0, 1.5);
}

// One silent channel: the level difference is limited to 30 dB, nothing
// becomes infinite, the sound stays on its side.
TEST(SpectralFrontUpmix, OneSilentChannelStaysFinite) {
  Spectral s;
  const std::vector<float> left = testsupport::gaussianNoise(8, 40 * kFrame, 1000.0f);
  const std::vector<float> silent(left.size(), 0.0f);
  const Powers p = runSignals(s, left, silent, 10);
  for (double o : p.out) EXPECT_TRUE(std::isfinite(o));
  EXPECT_NEAR(db(p.out[0] / p.in[0]), 0.0, 1.5);
  EXPECT_LT(db((p.out[1] + p.out[2]) / p.in[0]), -20.0);
}

TEST(SpectralFrontUpmix, ProcessingAllocatesNothingAndSetUpFailsCleanly) {
  Spectral s;
  const std::vector<float> x = testsupport::gaussianNoise(9, kFrame, 1000.0f);
  const std::size_t before = upmix_test::allocationCount();
  for (int f = 0; f < 4; ++f) s.run(x.data(), x.data());
  EXPECT_EQ(upmix_test::allocationCount(), before);

  for (std::size_t failAt = 0;; ++failAt) {
    M2nSpectralState state;
    M2nSpectralBuffers buffers{};
    int result;
    {
      upmix_test::FailAllocationsFrom fail(failAt);
      result = m2n_spectral_alloc(&state, &buffers, &s.params, kFrame, 48000.0f, 3);
    }
    if (result == M2N_OK) {
      m2n_spectral_free(&buffers);
      EXPECT_GT(failAt, 5u);
      break;
    }
    ASSERT_EQ(result, M2N_NO_MEMORY);
    EXPECT_EQ(buffers.window, nullptr);
    EXPECT_EQ(buffers.spectrum[0], nullptr);
  }
}
