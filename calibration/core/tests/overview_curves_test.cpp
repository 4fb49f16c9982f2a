// The Overview's curve plan, its bass-management preparation and its
// curves from responses written into the calibration library.

#include "overview_curves.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "view_pair.h"

namespace {

// Five loudspeakers as in a 3.1 room with the centre copied: FL, FR, FC,
// "FC 2" (a copy of FC) and SUB, all large but the centre.
ProjectState roomProject() {
  // The struct starts zeroed, so each switch a test leaves alone (phantom, mean, eq_show,
  // apply_bm) is off. Tests change single fields of the returned copy.
  ProjectState p{};
  MeasurementSettings& m = p.measurement;
  m.nchan_spk = 5;
  m.nchan_mic = 3;
  // Six names for five channels: "SUB 2" only comes into play when a test raises nchan_spk to 6.
  const char* names[] = {"FL", "FR", "FC", "FC 2", "SUB", "SUB 2"};
  for (int i = 0; i < 6; ++i) std::snprintf(m.names_spk[i], PROJECT_NAME_SIZE, "%s", names[i]);
  m.subs = 1u << 4;
  // The mask covers channels 2 and 3, and the source is channel 2, so the group includes its own
  // source.
  m.ch_cp[2] = 0b1100;
  m.ch_cp_src[2] = 2;
  m.bm_xo_spk = 2;
  p.main.spk_include = 0b11111;
  p.main.mic_include = 0b111;
  p.main.spk_select = -1;
  p.dsp.spk_size[2] = p.dsp.spk_size[3] = 1;
  // A value equal to nchan_mic, one past the last position, selects all positions in mic_include.
  // Lower values select one position.
  p.overview.mic = 3;
  return p;
}

// The counts fit roomProject(): FL and FR are large, FC is the one small loudspeaker since its
// copy is not counted again, there is one subwoofer, and both fronts are large. They are passed in
// separately, so a test that changes sizes or channels must keep them in step where bass
// management matters.
LoudspeakerKinds roomCounts() { return {2, 1, 1, 2}; }

// Comparing the whole list of names checks the number of curves, their order and their labels at
// once.
std::vector<std::string> namesOf(const OverviewPlan& plan) {
  std::vector<std::string> names;
  for (const OverviewCurvePlan& c : plan.curves) names.push_back(c.name);
  return names;
}

TEST(OverviewPlan, CurvesWithoutBassManagement) {
  ProjectState p = roomProject();
  p.overview.phantom = 1;
  p.overview.mean = 1;
  const OverviewPlan plan = planOverview(p, roomCounts(), 5);
  EXPECT_FALSE(plan.bassManaged);
  EXPECT_EQ(plan.mics, 0b111u);
  EXPECT_EQ(namesOf(plan), (std::vector<std::string>{"FL", "FR", "FC", "FC 2", "SUB", "Sum"}));
  // The subwoofer and the "Sum" curve stay out of the mean: the mean is taken over single
  // loudspeakers, and "Sum" already contains them.
  const std::vector<bool> joins = {true, true, true, true, false, false};
  for (size_t i = 0; i < plan.curves.size(); ++i) EXPECT_EQ(plan.curves[i].joinsMean, joins[i]) << i;
  EXPECT_EQ(plan.curves[2].speakers, 0b100u);
  // Bits 0 to 3: the sum takes in the copy FC 2 but leaves out the subwoofer at bit 4.
  EXPECT_EQ(plan.curves[5].speakers, 0b1111u);
  EXPECT_EQ(plan.curves[5].options, CAL_PLOT_SUB_ONCE);
  EXPECT_EQ(plan.curves[0].options, 0);
  // sumCurve is an index into plan.curves, here the last of six entries.
  EXPECT_EQ(plan.sumCurve, 5);
  EXPECT_EQ(plan.overlaySpeaker, -1);
}

TEST(OverviewPlan, BassManagementDrawsCopyGroupsAtTheirSourceAndNoSubwoofers) {
  ProjectState p = roomProject();
  p.dsp.apply_bm = 1;
  p.dsp.apply_trim = 1;
  p.overview.phantom = 1;
  const OverviewPlan plan = planOverview(p, roomCounts(), 5);
  ASSERT_TRUE(plan.bassManaged);
  EXPECT_EQ(plan.options, 0x700);
  EXPECT_EQ(namesOf(plan), (std::vector<std::string>{"FL", "FR", "FC", "Sum"}));
  // One curve stands for FC and FC 2 together, bits 2 and 3. As it plays more than one
  // loudspeaker, it carries CAL_PLOT_SUB_ONCE on top of the plan's common options, just as the sum
  // does.
  EXPECT_EQ(plan.curves[2].speakers, 0b1100u);
  EXPECT_EQ(plan.curves[2].options, 0x700 | CAL_PLOT_SUB_ONCE);
  EXPECT_TRUE(plan.curves[2].joinsMean);
  EXPECT_EQ(plan.curves[3].speakers, 0b1111u);

  // Only a copy selected: the group is still drawn, named after its source.
  p.main.spk_include = 0b11000;
  EXPECT_EQ(namesOf(planOverview(p, roomCounts(), 5)), (std::vector<std::string>{"FC", "Sum"}));
  // Only subwoofers: no bass management.
  p.main.spk_include = 0b10000;
  EXPECT_FALSE(planOverview(p, roomCounts(), 5).bassManaged);
}

TEST(OverviewPlan, SumSubOnlyWithoutBassManagementAndTwoSubwoofers) {
  ProjectState p = roomProject();
  p.measurement.nchan_spk = 6;
  p.measurement.subs = 0b110000;
  p.main.spk_include = 0b111111;
  // "Sum SUB" appears although phantom is off: it depends on two included subwoofers, not on the
  // switch for "Sum".
  EXPECT_EQ(namesOf(planOverview(p, roomCounts(), 6)).back(), "Sum SUB");
  EXPECT_EQ(planOverview(p, roomCounts(), 6).curves.back().speakers, 0b110000u);
  p.main.spk_include = 0b011111;  // one subwoofer
  EXPECT_NE(namesOf(planOverview(p, roomCounts(), 6)).back(), "Sum SUB");
  p.main.spk_include = 0b111111;
  p.dsp.apply_bm = 1;
  EXPECT_NE(namesOf(planOverview(p, roomCounts(), 6)).back(), "Sum SUB");
}

TEST(OverviewPlan, ValuesFromTheFileAreBounded) {
  ProjectState p = roomProject();
  p.dsp.apply_bm = 1;
  // A source of 5 is the first channel beyond the five in use. With an unusable source the whole
  // copy group is dropped, so FC and FC 2 both vanish and the two fronts remain.
  for (int32_t source : {5, 16, 99, -1}) {
    SCOPED_TRACE(source);
    p.measurement.ch_cp_src[2] = source;
    EXPECT_EQ(namesOf(planOverview(p, roomCounts(), 5)), (std::vector<std::string>{"FL", "FR"}));
  }
  // Types 0 to 5 are kept. A value outside that range falls back to 0, so it can serve as an index
  // into the names of the means.
  const struct { int32_t stored, used; } means[] = {{0, 0}, {5, 5}, {6, 0}, {-1, 0}, {1000, 0}};
  for (const auto& m : means) {
    p.overview.mean_type = m.stored;
    EXPECT_EQ(planOverview(p, roomCounts(), 5).meanType, m.used) << m.stored;
  }
  // Position 3 equals nchan_mic and gives the include mask, position 1 gives bit 1 alone. A
  // negative position, or one from 64 up, has no bit in a 64-bit mask and must give an empty one,
  // as shifting by such a count is undefined in C++.
  const struct {
    int32_t mic;
    uint64_t mask;
  } mics[] = {{3, 0b111}, {1, 0b10}, {-1, 0}, {64, 0}, {70, 0}};
  for (const auto& m : mics) {
    p.overview.mic = m.mic;
    EXPECT_EQ(planOverview(p, roomCounts(), 5).mics, m.mask) << m.mic;
  }
  // The overlay needs a loudspeaker the library holds.
  p.overview.eq_show = 1;
  // Channel 4 is the last one held when the count is 5, so 5 and 40 turn the overlay off, as -1
  // does.
  for (const auto& s : {std::pair<int32_t, int32_t>{-1, -1}, {0, 0}, {4, 4}, {5, -1}, {40, -1}}) {
    p.main.spk_select = s.first;
    EXPECT_EQ(planOverview(p, roomCounts(), 5).overlaySpeaker, s.second) << s.first;
  }
}

TEST(OverviewPlan, HoldsTwentyOneRecordsAtMost) {
  ProjectState p{};
  p.measurement.nchan_spk = 16;
  p.measurement.subs = 0xC000;  // 14 and 15
  p.main.spk_include = 0xFFFF;
  p.main.spk_select = 0;
  p.overview.eq_show = p.overview.phantom = p.overview.mean = 1;
  OverviewPlan plan = planOverview(p, {}, 16);
  // 16 loudspeakers, "Sum" and "Sum SUB" beside the overlay and the mean.
  EXPECT_EQ(plan.curves.size(), 18u);
  EXPECT_EQ(plan.curves.back().name, "Sum SUB");

  // Groups that share loudspeakers could ask for more: the list stops.
  p.dsp.apply_bm = 1;
  p.measurement.subs = 0;
  for (int g = 0; g < PROJECT_CHANNEL_COPIES; ++g) {
    p.measurement.ch_cp[g] = 0b11;
    p.measurement.ch_cp_src[g] = 0;
  }
  plan = planOverview(p, {}, 16);
  EXPECT_EQ(plan.curves.size(), 18u);
  // The overlay needs two records, markers and response, and the mean one: 18 + 2 + 1 = 21.
  EXPECT_EQ(plan.curves.size() + 2 + 1, static_cast<size_t>(OVERVIEW_CURVES_MAX));
}

TEST(OverviewBass, PreparationCases) {
  // The expected level for n loudspeakers in set A is -15 * log10(n) dB: about -4.52 for two,
  // -7.16 for three and -9.03 for four. A set of one gives 0.
  const float two = static_cast<float>(-15 * std::log10(2.0)),
              three = static_cast<float>(-15 * std::log10(3.0)),
              four = static_cast<float>(-15 * std::log10(4.0));
  // The sets are channel masks: a setB of 3 means channels 0 and 1, the large front pair. Only the
  // first case fills setB and names a reference channel, the centre. The cases after it each
  // change one condition and expect an empty setB and -1.
  const struct {
    const char* label;
    uint64_t subs;
    int32_t ignoreSubs, centre;
    std::vector<int32_t> sizes;
    LoudspeakerKinds counts;
    uint64_t setA, setB;
    float level;
    int32_t reference;
  } cases[] = {
      {"subwoofers, large front pair, small centre: mode 3",
       0b10000,
       0,
       2,
       {0, 0, 1, 1, 0},
       {2, 1, 1, 2},
       0b10000,
       3,
       0,
       2},
      {"a large centre: mode 0", 0b10000, 0, 2, {0, 0, 0, 0, 0}, {3, 0, 1, 2}, 0b10000, 0, 0, -1},
      {"no centre: mode 0", 0b10000, 0, -1, {0, 0, 1, 1, 0}, {2, 1, 1, 2}, 0b10000, 0, 0, -1},
      {"one small front: mode 0", 0b10000, 0, 2, {0, 1, 1, 1, 0}, {1, 2, 1, 1}, 0b10000, 0, 0, -1},
      {"two loudspeakers beside the subwoofers: mode 0",
       0b100,
       0,
       1,
       {0, 0, 1},
       {2, 0, 1, 2},
       0b100,
       0,
       0,
       -1},
      {"subwoofers ignored: the large ones",
       0b10000,
       1,
       2,
       {0, 0, 1, 1, 0},
       {2, 1, 1, 2},
       0b00011,
       0,
       two,
       -1},
      {"no subwoofers, all small: every output", 0, 0, 2, {1, 1, 1, 1}, {0, 4, 0, 0}, 0b1111, 0, four, -1},
      {"no subwoofers: the large ones", 0, 0, 2, {0, 0, 1, 0}, {3, 1, 0, 2}, 0b1011, 0, three, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    ProjectState p{};
    p.measurement.subs = c.subs;
    p.measurement.bm_xo_spk = c.centre;
    p.dsp.ignore_subs = c.ignoreSubs;
    // Channels beyond the listed sizes stay 0, which means large. The length of the list also
    // serves as the channel count passed to bassSets().
    std::copy(c.sizes.begin(), c.sizes.end(), p.dsp.spk_size);
    const BassSets sets = bassSets(p, c.counts, static_cast<int32_t>(c.sizes.size()), c.ignoreSubs != 0);
    EXPECT_EQ(sets.setA, c.setA);
    EXPECT_EQ(sets.setB, c.setB);
    EXPECT_NEAR(sets.level_dB, c.level, 1e-5);
    EXPECT_EQ(sets.referenceChannel, c.reference);
  }
}

// ---- Curves from the library ----

float dbOf(double power) { return static_cast<float>(10.0 * std::log10(power)); }

// The largest distance of a curve's values from a level.
float spreadAround(const FrequencyCurve& curve, float level) {
  // Starting from 0 makes the result a distance that is never negative. It is exactly 0 only if no
  // value differs from the level.
  float worst = 0.0f;
  for (int i = 0; i < curve.count; ++i) worst = std::max(worst, std::fabs(curve.values[i] - level));
  return worst;
}

// An impulse has a flat spectrum, so each loudspeaker's curve is a constant level that a test can
// work out by hand. The delay of 48 samples is the same throughout, so the responses add in phase
// until a test moves one of them.
class OverviewCurves : public testing::Test {
 protected:
  // Loudspeaker s sounds at gain (s + 1) / 4 at every position, 1 ms late.
  OverviewCurves() : pair(2, 3) {
    for (int m = 0; m < 2; ++m)
      for (int s = 0; s < 3; ++s) pair.addImpulse(m, s, 48, (s + 1) / 4.0f);
  }
  viewtest::ViewPair pair;
  // The container is reused by successive computeOverview() calls within a test, and each call
  // must replace the earlier curves.
  FrequencyCurves curves{OVERVIEW_CURVES_MAX};
};

TEST_F(OverviewCurves, EachLoudspeakerAtItsLevelThenSumAndMean) {
  ProjectState& p = pair.project;
  p.overview.phantom = 1;
  p.overview.mean = 1;
  const OverviewResult result = computeOverview(p, planOverview(p, {}, 3), curves);
  ASSERT_FALSE(result.failure);
  ASSERT_EQ(curves.size(), 5);
  const std::vector<std::string> names = {"S0", "S1", "S2", "Sum", "Power Mean"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(curves[i].name, names[static_cast<size_t>(i)]);
  EXPECT_EQ(curves[4].kind, CURVE_MEAN);
  EXPECT_EQ(curves.kHzCount, pair.state.axis.count);
  EXPECT_FLOAT_EQ(curves.kHz[0], pair.state.axis.freq[0] * 0.001f);
  // Gains of 0.25, 0.5 and 0.75 are powers of 1/16, 4/16 and 9/16, or about -12.04, -6.02 and
  // -2.50 dB.
  for (int s = 0; s < 3; ++s) EXPECT_LT(spreadAround(curves[s], dbOf((s + 1) * (s + 1) / 16.0)), 0.01f) << s;
  // Impulses at one time add in amplitude: (1 + 2 + 3) / 4.
  EXPECT_LT(spreadAround(curves[3], dbOf(1.5 * 1.5)), 0.01f);
  // The mean averages powers, not decibels: 14/16 divided by 3 is about 0.292, or -5.35 dB.
  EXPECT_LT(spreadAround(curves[4], dbOf((1 + 4 + 9) / 16.0 / 3)), 0.01f);
}

TEST_F(OverviewCurves, AmplitudeSumGivesTheSumItsCorrelation) {
  ProjectState& p = pair.project;
  p.overview.phantom = p.overview.mean = 1;
  p.overview.mean_type = 3;
  ASSERT_FALSE(computeOverview(p, planOverview(p, {}, 3), curves).failure);
  // The impulses coincide: the sum is the amplitude sum, Corr = 1.
  EXPECT_EQ(curves[3].name, "Sum, Corr = 1.00");
  EXPECT_EQ(curves[4].name, "Amplitude Sum");

  // Loudspeaker 1 half a millisecond later: the sum turns into a comb
  // whose power over the axis is the ratio's numerator.
  pair.addImpulse(0, 1, 48, -0.5f);
  // The -0.5 cancels the first impulse at sample 48 and the new one lands 24 samples later. The
  // loudspeaker's magnitude stays 0.5, so the amplitude sum remains 1.5, while the real sum now
  // swings between 0.5 and 1.5 with frequency.
  pair.addImpulse(0, 1, 72, 0.5f);
  pair.addImpulse(1, 1, 48, -0.5f);
  pair.addImpulse(1, 1, 72, 0.5f);
  ASSERT_FALSE(computeOverview(p, planOverview(p, {}, 3), curves).failure);
  // Corr is the ratio of the two totals over the axis, not an average of ratios per point. The
  // curves hold decibels, so each value goes back to power first.
  double sum = 0.0, mean = 0.0;
  for (int i = 0; i < curves[3].count; ++i) {
    sum += std::pow(10.0, curves[3].values[i] / 10.0);
    mean += std::pow(10.0, curves[4].values[i] / 10.0);
  }
  char expected[64];
  std::snprintf(expected, sizeof expected, "Sum, Corr = %1.2f", sum / mean);
  EXPECT_EQ(curves[3].name, expected);
  EXPECT_NE(curves[3].name, "Sum, Corr = 1.00");

  p.overview.phantom = 0;  // no "Sum": no Corr
  ASSERT_FALSE(computeOverview(p, planOverview(p, {}, 3), curves).failure);
  EXPECT_EQ(curves[curves.size() - 1].name, "Amplitude Sum");
  EXPECT_EQ(curves.size(), 4);
}

TEST_F(OverviewCurves, AnEmptyMeanListIsFlatAtTheStartValueOfItsType) {
  ProjectState& p = pair.project;
  p.measurement.subs = 0b110;
  p.main.spk_include = 0b110;  // subwoofers only
  p.overview.mean = 1;
  // Subwoofers do not join the mean, so no loudspeaker updates the start value. Type 5 starts at
  // the opposite end from the others tested here.
  for (const auto& type : {std::pair<int32_t, float>{0, -200.0f}, {3, -200.0f}, {4, -200.0f}, {5, 200.0f}}) {
    p.overview.mean_type = type.first;
    ASSERT_FALSE(computeOverview(p, planOverview(p, {}, 3), curves).failure);
    ASSERT_EQ(curves.size(), 4) << "two subwoofers, Sum SUB, mean";
    EXPECT_EQ(curves[2].name, "Sum SUB");
    EXPECT_EQ(curves[3].name, kOverviewMeanNames[type.first]);
    EXPECT_EQ(spreadAround(curves[3], type.second), 0.0f) << type.first;
  }
}

TEST_F(OverviewCurves, TheOverlayComesFirstRaisedByItsOffset) {
  ProjectState& p = pair.project;
  p.overview.eq_show = 1;
  p.main.spk_select = 1;
  p.dsp.eq_cells[1][0] = {5, 1000.0f, 9.0f, 2.0f};   // Bell
  p.dsp.eq_cells[1][1] = {14, 3000.0f, 3.0f, 0.7f};  // two-section shelf
  p.dsp.eq_cells[1][2] = {15, 3000.0f, 3.0f, 0.7f};  // its second section
  // The overlay is computed from the library's filter chain, so the cells have to be loaded there
  // before computeOverview(). Setting them in the project alone would not be enough.
  for (int c = 0; c < 3; ++c)
    ASSERT_EQ(
        cal_updateparams(1, c, p.dsp.eq_cells[1][c], 0, 0, 0, 0, 0, 0, CalXover{0, 2, 100.0f, 0, 0, 0, 0}),
        CAL_OK);
  const OverviewResult result = computeOverview(p, planOverview(p, {}, 3), curves);
  ASSERT_FALSE(result.failure);
  ASSERT_TRUE(result.overlay);
  ASSERT_GE(curves.size(), 2);
  EXPECT_EQ(curves[0].kind, CURVE_EQ_MARKERS);
  // Three cells give two markers, because the second section of the shelf belongs to the marker of
  // the first.
  EXPECT_EQ(curves[0].count, 2);
  EXPECT_FLOAT_EQ(curves.markerKHz[0], 1.0f);
  EXPECT_FLOAT_EQ(curves.markerKHz[1], 3.0f);
  EXPECT_EQ(curves[1].kind, CURVE_EQ_RESPONSE);
  EXPECT_EQ(curves[1].name, "EQ S1");
  EXPECT_EQ(curves[2].name, "S0");

  // The peak (about 9 dB, a power gain near 8) stands above 4: m = 8.
  float peak = -1e9f;
  for (int i = 0; i < curves[1].count; ++i) peak = std::max(peak, curves[1].values[i]);
  // The plotted values already contain the offset, so it is taken off before the peak is turned
  // into a power gain.
  const float peakGain = std::pow(10.0f, (peak - result.overlayOffset_dB) / 10.0f);
  EXPECT_GT(peakGain, 4.0f);
  // With a gain near 8 the first term is about 10 - 8 - 6 = -4 dB, well above the lower bound of
  // -20 dB.
  EXPECT_FLOAT_EQ(result.overlayOffset_dB, std::max(10.0f - peakGain - 6.0f, 10.0f - 30.0f));
  // The bell's marker reads the chain at its frequency.
  float single = 0.0f;
  ASSERT_EQ(cal_freqplotspkeq(1, 1000, 0, &single), CAL_OK);
  EXPECT_NEAR(curves[0].values[0], dbOf(single) + result.overlayOffset_dB, 1e-4);
}

TEST_F(OverviewCurves, OneOrAllIncludedPositions) {
  ProjectState& p = pair.project;
  pair.addImpulse(1, 0, 48, 0.75f);  // position 1 of S0 louder: 0.25 + 0.75 = 1
  p.overview.mic = 0;
  ASSERT_FALSE(computeOverview(p, planOverview(p, {}, 3), curves).failure);
  // Position 0 still has S0 at gain 0.25, so the impulse added at position 1 must not show.
  EXPECT_LT(spreadAround(curves[0], dbOf(1 / 16.0)), 0.01f);
  p.overview.mic = 1;
  ASSERT_FALSE(computeOverview(p, planOverview(p, {}, 3), curves).failure);
  EXPECT_LT(spreadAround(curves[0], 0.0f), 0.01f);
  p.overview.mic = 2;  // "Mean": the power mean over mic_include
  ASSERT_FALSE(computeOverview(p, planOverview(p, {}, 3), curves).failure);
  // The powers 1/16 and 1 average to about 0.531, or -2.75 dB.
  EXPECT_LT(spreadAround(curves[0], dbOf((1 / 16.0 + 1) / 2)), 0.01f);
}

}  // namespace
