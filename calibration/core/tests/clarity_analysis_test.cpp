// The clarity analysis: its curves against closed forms and kv_room_envelope,
// the fit against an exhaustive search written out here, the loudspeakers
// and positions it analyses, and its bounds.

#include "clarity_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "clarity_plot.h"
#include "view_pair.h"

namespace {

TEST(ClarityCurves, SchroederIntegralOfAGeometricDecay) {
  // The integral at block i is the energy from i to the end over the whole. For blocks a^i both
  // are geometric sums, the factor 1 / (1 - a) cancels, and the closed form below remains. It
  // starts at 1, also for a single block. 375 is the most blocks the analysis takes, 192000 / 512.
  for (double a : {0.5, 0.9, 0.99}) {
    for (int B : {1, 7, 375}) {
      SCOPED_TRACE(testing::Message() << "a " << a << ", B " << B);
      std::vector<float> response(static_cast<size_t>(B)), integral(static_cast<size_t>(B));
      for (int i = 0; i < B; ++i) response[static_cast<size_t>(i)] = static_cast<float>(std::pow(a, i));
      schroederIntegral(response.data(), B, integral.data());
      for (int i = 0; i < B; ++i)
        EXPECT_NEAR(integral[static_cast<size_t>(i)],
                    (std::pow(a, i) - std::pow(a, B)) / (1 - std::pow(a, B)), 2e-5)
            << i;
    }
  }
}

TEST(ClarityCurves, TheFilterIsTheRoomEnvelopeAndTheModelItsDecay) {
  // An impulse through the filter gives h itself: kv_room_envelope's curve.
  std::vector<float> impulse(20, 0.0f), out(20);
  impulse[0] = 1.0f;
  float h[CLARITY_TAPS];
  kv_room_envelope(h, 48000.0f, 40.0f, -3.0f, 800.0f);
  applyClarityFilter(impulse.data(), 20, h, out.data());
  // Exact equality holds because each output is one tap times 1 plus zeros.
  for (int i = 0; i < CLARITY_TAPS; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], h[i]);
  for (int i = CLARITY_TAPS; i < 20; ++i) EXPECT_EQ(out[static_cast<size_t>(i)], 0.0f);
  // For a decay G q^k the first tap after the early part is -G q^4 = -0.5012 * 0.4786, which
  // removes the model's block 4.
  EXPECT_NEAR(h[4], -0.2399f, 1e-4);

  // The filter applied to the full room model leaves its early part: with
  // E = 40 ms (4 blocks) the model's first four blocks, then nothing.
  std::vector<float> model(30), early(30);
  roomModel(48000.0f, -3.0f, 800.0f, 30, model.data());
  // Both are energy ratios: G is -3 dB, and q is the decay over one block of 512 samples. 60 dB of
  // energy is 10^-6, so the exponent is -6 * 512 / (fs * RT60) = -0.08, or -0.8 dB per block.
  const double G = std::pow(10.0, -0.3), q = std::pow(10.0, -3072.0 / (48000.0 * 0.8));
  for (int k = 0; k < 30; ++k)
    EXPECT_NEAR(model[static_cast<size_t>(k)], k == 0 ? 1.0 : G * std::pow(q, k), 1e-6);
  // Only CLARITY_TAPS blocks are checked, because further on the filter has no taps left to cancel
  // the decay.
  applyClarityFilter(model.data(), CLARITY_TAPS, h, early.data());
  for (int k = 0; k < CLARITY_TAPS; ++k)
    EXPECT_NEAR(early[static_cast<size_t>(k)], k < 4 ? model[static_cast<size_t>(k)] : 0.0, 1e-5) << k;
}

// The fit's grid searched again: gains -20 + 0.1 i (i < 200), RT60 100 to
// 2000 ms in steps of 50, cost sum |h * response| over min(B, 100) blocks
// in double precision; the first least cost wins.
struct ReferenceFit {
  int gainIndex;
  int rt60;
  double cost;
};
// Tries all 200 * 39 = 7800 pairs with a direct convolution, gain in the outer loop and RT60 in
// the inner. That order settles ties, since only a strictly smaller cost replaces the best pair.
ReferenceFit referenceFit(const std::vector<float>& response, float fs, float er_ms) {
  const int n = std::min(static_cast<int>(response.size()), 100);
  ReferenceFit best{0, 100, 1e300};
  for (int i = 0; i < 200; ++i) {
    for (int r = 100; r <= 2000; r += 50) {
      float h[14];
      kv_room_envelope(h, fs, er_ms, static_cast<float>(-20.0 + 0.1 * i), static_cast<float>(r));
      double cost = 0.0;
      for (int t = 0; t < n; ++t) {
        double x = 0.0;
        // The response before block 0 counts as zero, so the first 13 blocks use fewer taps.
        for (int k = 0; k <= std::min(t, 13); ++k)
          x += static_cast<double>(response[static_cast<size_t>(t - k)]) * h[k];
        cost += std::fabs(x);
      }
      if (cost < best.cost) best = {i, r, cost};
    }
  }
  return best;
}

TEST(ClarityFit, EqualsAnExhaustiveSearchOfTheGrid) {
  // The fixed seed keeps runs repeatable. Fit and reference see the same jittered response, so its
  // exact values do not matter to the comparison.
  std::mt19937 random(5);
  std::uniform_real_distribution<float> jitter(0.8f, 1.2f);
  const struct {
    const char* label;
    float fs, er_ms, gain_dB, rt60_ms;
    int blocks;
  } cases[] = {
      {"a long decay, short early part", 48000.0f, 10.0f, -6.0f, 900.0f, 150},
      {"a short decay", 48000.0f, 40.0f, -12.0f, 250.0f, 60},
      {"96 kHz, a few blocks", 96000.0f, 20.0f, -2.0f, 1500.0f, 12},
      {"a room at 0 dB, beyond the highest gain tried", 48000.0f, 10.0f, 0.0f, 600.0f, 100},
  };
  // Of the cases, 150 blocks go past the 100 that enter the cost, and 12 blocks are fewer than the
  // filter has taps.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<float> response(static_cast<size_t>(c.blocks));
    roomModel(c.fs, c.gain_dB, c.rt60_ms, c.blocks, response.data());
    for (float& v : response) v *= jitter(random);
    const ClarityFit fit = fitClarity(response.data(), c.blocks, c.fs, c.er_ms);
    const ReferenceFit reference = referenceFit(response, c.fs, c.er_ms);
    EXPECT_NEAR(fit.gain_dB, -20.0 + 0.1 * reference.gainIndex, 1e-3);
    EXPECT_EQ(fit.rt60_ms, static_cast<float>(reference.rt60));
    if (c.gain_dB == 0.0f) {
      EXPECT_EQ(reference.gainIndex, 199);  // about -0.1 dB, never 0
    }
  }
}

TEST(ClarityFit, WithoutBlocksTheFirstPairOfTheGrid) {
  // Without blocks every pair costs 0, and the first of the grid, -20 dB and 100 ms, is kept. The
  // null pointer must not be read.
  const ClarityFit fit = fitClarity(nullptr, 0, 48000.0f, 40.0f);
  EXPECT_EQ(fit.gain_dB, -20.0f);
  EXPECT_EQ(fit.rt60_ms, 100.0f);
}

// ---- What is analysed ----

ProjectState groupedProject() {
  ProjectState p{};
  p.measurement.nchan_spk = 5;
  p.measurement.nchan_mic = 4;
  p.measurement.subs = 0b10000;
  p.measurement.ch_cp[1] = 0b01100;  // FC and its copy
  p.measurement.ch_cp_src[1] = 2;
  p.clarity.spk_include = 0b11111;
  p.main.mic_include = 0b1011;
  return p;
}

// In bass management the subwoofer is no unit of its own, and channels 2 and 3 form one unit,
// listed after 0 and 1. With only the copy 3 selected the unit still exists, with mask 0b1000.
// Such a unit carries CAL_PLOT_SUB_ONCE on top of the caller's options, here 0x100.
TEST(ClarityUnits, ACopyGroupOnceAtItsSourceInBassManagement) {
  const struct {
    const char* label;
    int32_t apply_bm;
    uint64_t included;
    int32_t source;
    std::vector<uint64_t> masks;
    std::vector<bool> sums;
  } cases[] = {
      {"without bass management each alone",
       0,
       0b11111,
       2,
       {0b1, 0b10, 0b100, 0b1000, 0b10000},
       {0, 0, 0, 0, 0}},
      {"the group summed at its source, no subwoofer", 1, 0b11111, 2, {0b1, 0b10, 0b1100}, {0, 0, 1}},
      {"a copy selected alone, through its source", 1, 0b11001, 2, {0b1, 0b1000}, {0, 1}},
      {"a source outside the loudspeakers skips the group", 1, 0b11111, 9, {0b1, 0b10}, {0, 0}},
      {"a negative source skips the group", 1, 0b11111, -1, {0b1, 0b10}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ProjectState p = groupedProject();
    p.dsp.apply_bm = c.apply_bm;
    p.clarity.spk_include = c.included;
    p.measurement.ch_cp_src[1] = c.source;
    const bool bassManaged = clarityBassManaged(p);
    EXPECT_EQ(bassManaged, c.apply_bm != 0);
    ClarityUnit units[PROJECT_MAX_SPEAKERS];
    const int32_t count = clarityUnits(p, bassManaged, 0x100, units);
    ASSERT_EQ(static_cast<size_t>(count), c.masks.size());
    for (int32_t u = 0; u < count; ++u) {
      EXPECT_EQ(units[u].speakers, c.masks[static_cast<size_t>(u)]) << u;
      EXPECT_EQ(units[u].options, c.sums[static_cast<size_t>(u)] ? 0x100 | CAL_PLOT_SUB_ONCE : 0x100) << u;
    }
  }
}

TEST(ClarityUnits, PositionsBandAndLength) {
  ProjectState p = groupedProject();
  int32_t positions[PROJECT_MAX_MICS];
  const struct {
    int32_t mic;
    std::vector<int32_t> list;
  } cases[] = {{0, {0}}, {2, {2}}, {4, {0, 1, 3}}, {9, {0, 1, 3}}, {-1, {}}};
  for (const auto& c : cases) {
    // A number below the count of 4 picks that position, even 2, which mic_include leaves out.
    // From 4 on the included positions are listed, and a negative number gives none.
    p.clarity.mic = c.mic;
    const int32_t count = clarityPositions(p, positions);
    EXPECT_EQ(std::vector<int32_t>(positions, positions + count), c.list) << c.mic;
  }
  for (const auto& b : {std::pair<int32_t, int32_t>{0, 0}, {3, 3}, {4, 0}, {-2, 0}}) {
    p.clarity.band = b.first;
    EXPECT_EQ(clarityBand(p.clarity), b.second);
  }
  // The shortest of three lengths wins: 4 s at 96 kHz would be 384000 samples, 400000 are stored,
  // and the buffer holds 192000.
  EXPECT_EQ(claritySamples(4000.0f, 96000.0f, 400000), 192000);  // the response buffer's length
  EXPECT_EQ(claritySamples(4000.0f, 96000.0f, 96000), 96000);    // the stored length
  EXPECT_EQ(claritySamples(300.0f, 48000.0f, 96000), 14400);
  EXPECT_EQ(claritySamples(-5.0f, 48000.0f, 96000), 0);
  // NaN needs a case of its own: it fails ordinary range comparisons, and converting it to an
  // integer is undefined.
  EXPECT_EQ(claritySamples(std::nanf(""), 48000.0f, 96000), 0);
}

// ---- The whole analysis on the library ----

// Decaying noise of the given RT60 from time zero.
std::vector<float> decayingNoise(float fs, float rt60_ms, int length, unsigned seed) {
  std::mt19937 random(seed);
  std::normal_distribution<float> normal(0.0f, 0.1f);
  std::vector<float> r(static_cast<size_t>(length));
  // The amplitude falls by 10^-3, which is 60 dB, over the RT60: 250 ms at 48 kHz are 12000
  // samples.
  const double perSample = std::pow(10.0, -3.0 / (rt60_ms * 0.001 * fs));
  for (int i = 0; i < length; ++i)
    r[static_cast<size_t>(i)] = static_cast<float>(normal(random) * std::pow(perSample, i));
  // Ten times the noise's standard deviation, so the response has a clear start.
  r[0] = 1.0f;
  return r;
}

TEST(ClarityRun, AccumulatesTheBandDecaysAndFitsTheBand) {
  viewtest::ViewPair pair(2, 2);
  for (int m = 0; m < 2; ++m)
    for (int s = 0; s < 2; ++s)
      pair.setResponse(m, s, decayingNoise(48000.0f, 250.0f, 14000, static_cast<unsigned>(m * 2 + s)));
  ProjectState& p = pair.project;
  p.clarity.band = 2;
  p.clarity.mic = 2;  // "Mean"
  p.dsp.er_ms[2] = 20.0f;
  p.dsp.r_gain_dB[2] = -3.0f;
  p.dsp.r_rt60_ms[2] = 800.0f;
  ClarityWork work;
  ClarityCurves curves;
  // The first run goes without the fit, because fitting overwrites the gain and RT60 of band 2
  // that the check of withClarity below relies on.
  ClarityRun run = runClarityAnalysis(p, {}, false, work, curves);
  ASSERT_FALSE(run.failure);
  EXPECT_FALSE(run.fitted);
  ASSERT_EQ(curves.blocks, 14400 / 512);
  EXPECT_FLOAT_EQ(curves.roomResponse[0], 0.0f);  // the largest block, in dB
  EXPECT_FLOAT_EQ(curves.schroeder[0], 0.0f);
  // 250 ms of RT60: about 60 dB per 23 blocks once the decay has begun.
  EXPECT_NEAR(curves.roomResponse[12] - curves.roomResponse[2], -60.0 * 10 * 512 / 12000.0, 6.0);
  for (int i = 1; i < curves.blocks; ++i) EXPECT_LE(curves.schroeder[i], curves.schroeder[i - 1]);
  float h[CLARITY_TAPS];
  kv_room_envelope(h, 48000.0f, 20.0f, -3.0f, 800.0f);
  std::vector<float> linear(static_cast<size_t>(curves.blocks)), filtered(linear.size());
  // Back from dB to energy, so that the filter can be repeated outside the analysis.
  for (size_t i = 0; i < linear.size(); ++i) linear[i] = std::pow(10.0f, curves.roomResponse[i] / 10.0f);
  applyClarityFilter(linear.data(), curves.blocks, h, filtered.data());
  for (int i = 0; i < curves.blocks; ++i) {
    // The filtered curve can be negative, which has no value in dB. Two curves therefore share it:
    // one shows the positive part, the other the negative part with its sign turned, and each
    // falls to the floor of 1e-20, or -200 dB, where the other has a value.
    EXPECT_NEAR(curves.withClarity[i], 10 * std::log10(std::max(filtered[static_cast<size_t>(i)], 1e-20f)),
                0.05)
        << i;
    EXPECT_NEAR(curves.negativeWithClarity[i],
                10 * std::log10(std::max(-filtered[static_cast<size_t>(i)], 1e-20f)), 0.05);
  }

  run = runClarityAnalysis(p, {}, true, work, curves);
  ASSERT_TRUE(run.fitted);
  // These values went through dB and back, but the fit lands on a grid, so exact equality holds as
  // long as the same pair wins.
  const ClarityFit fit = fitClarity(linear.data(), curves.blocks, 48000.0f, 20.0f);
  EXPECT_EQ(p.dsp.r_gain_dB[2], fit.gain_dB);
  EXPECT_EQ(p.dsp.r_rt60_ms[2], fit.rt60_ms);
  EXPECT_EQ(p.dsp.r_rt60_ms[1], 0.0f);  // other bands stay
}

// 300 ms stored and 600 ms asked for: the analysis takes the 28 blocks
// stored, and the plot puts them at their own times, so a decay of 60 dB in
// 400 ms falls by 0.15 dB per ms on the time axis.
TEST(ClarityRun, TheBlocksLieAtTheirTimesWhenLessIsStoredThanAskedFor) {
  viewtest::ViewPair pair(1, 1, 0, 48000.0f, 1.5f, 300.0f);
  pair.setResponse(0, 0, decayingNoise(48000.0f, 400.0f, 14400, 7));
  pair.project.clarity.band = 2;
  pair.project.clarity.ir_stop_ms = 600.0f;
  ClarityWork work;
  ClarityCurves curves;
  ASSERT_FALSE(runClarityAnalysis(pair.project, {}, false, work, curves).failure);
  ASSERT_EQ(curves.blocks, 14400 / 512);
  ClarityPlot plot;
  buildClarityPlot(curves, false, -60.0f, plot);
  ASSERT_EQ(plot.points, curves.blocks);
  EXPECT_NEAR(plot.time_ms.back(), 27 * 512 / 48.0, 1e-3);

  // Least-squares slope of the room response over its time axis.
  double sx = 0, sy = 0, sxx = 0, sxy = 0;
  // Block 0 is left out because it holds the extra unit sample.
  const int first = 1, last = 24, n = last - first + 1;
  for (int i = first; i <= last; ++i) {
    const double x = plot.time_ms[static_cast<size_t>(i)], y = plot.values[0][static_cast<size_t>(i)];
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  const double slope_dB_per_ms = (n * sxy - sx * sy) / (n * sxx - sx * sx);
  // Spreading the 28 blocks over the 600 ms asked for would roughly halve the slope, to about
  // -0.075 dB per ms, far outside the tolerance.
  EXPECT_NEAR(slope_dB_per_ms, -60.0 / 400.0, 0.015);
}

TEST(ClarityRun, AResponseShorterThanABlockAddsNothing) {
  viewtest::ViewPair pair(1, 1);
  pair.addImpulse(0, 0, 0, 1.0f);
  pair.project.clarity.ir_stop_ms = 10.0f;  // 480 samples
  ClarityWork work;
  ClarityCurves curves;
  // A gain that is not on the grid. It has to be gone afterwards, since a fit without blocks still
  // writes the first pair, -20 dB and 100 ms.
  pair.project.dsp.r_gain_dB[0] = 5.0f;
  const ClarityRun run = runClarityAnalysis(pair.project, {}, true, work, curves);
  ASSERT_FALSE(run.failure);
  EXPECT_EQ(curves.blocks, 0);
  EXPECT_EQ(pair.project.dsp.r_gain_dB[0], -20.0f);
  EXPECT_EQ(pair.project.dsp.r_rt60_ms[0], 100.0f);
}

TEST(ClarityRun, AStoredResponseLongerThanTheResponseBufferIsCutToIt) {
  // 2.5 s stored at 96 kHz: 240000 samples, of which 192000 are analysed.
  viewtest::ViewPair pair(1, 1, 0, 96000.0f, 3.0f, 2500.0f);
  pair.setResponse(0, 0, decayingNoise(96000.0f, 2000.0f, 200000, 1));
  // 4 s would be 384000 samples, more than are stored, so the buffer is what limits the run:
  // 192000 / 512 = 375 blocks.
  pair.project.clarity.ir_stop_ms = 4000.0f;
  ClarityWork work;
  ClarityCurves curves;
  ASSERT_FALSE(runClarityAnalysis(pair.project, {}, false, work, curves).failure);
  EXPECT_EQ(curves.blocks, CLARITY_BLOCKS_MAX);
}

}  // namespace
