/*
 * Tests the steps that lead from a project to the drawn time curves. A plot kind and the settings
 * give a window, and the window and the mixer switches give the option bits. The inclusion mask
 * and the copy groups decide which curves are drawn and which loudspeakers each one sums, while
 * the loudspeaker sizes decide which of them carry the bass. The remaining tests take plain
 * numbers and buffers: sample spans, thinning to peaks and distortion markers. Most project tests
 * start from sixSpeakers and change only the fields that matter to them.
 */
#include "time_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Six loudspeakers: 0 FL, 1 FR, 2 FC, 3 RL, 4 RR, 5 SUB; all included.
std::unique_ptr<ProjectState> sixSpeakers() {
  auto p = std::make_unique<ProjectState>();
  p->measurement.nchan_spk = 6;
  // A mask with one bit per loudspeaker, unlike bm_xo_spk below, which is a loudspeaker number,
  // with -1 for none.
  p->measurement.subs = 1u << 5;
  p->measurement.bm_xo_spk = 2;
  p->main.spk_include = 0x3f;
  return p;
}

// Reduces the curves to their loudspeaker numbers, in the order timeCurvesOf gives them, for tests
// that need neither the masks nor the group flag.
std::vector<int32_t> speakersOf(const ProjectState& p, bool bassManaged) {
  TimeCurve curves[PROJECT_MAX_SPEAKERS];
  const int32_t n = timeCurvesOf(p, bassManaged, curves);
  std::vector<int32_t> speakers;
  for (int32_t i = 0; i < n; ++i) speakers.push_back(curves[i].speaker);
  return speakers;
}

// ==== Windows and options

TEST(TimePlotWindow, KindsTakeTheirMicrophoneWindowAndProcessing) {
  auto p = sixSpeakers();
  // Values go by the order of the fields, so a change of that order changes this input. The short
  // view takes -5 to 40 ms and 60 dB, the long one -300 to 900 ms and 80 dB.
  p->time_domain = {1, -5.0f, 40.0f, 60.0f, 0, 2, 500.0f, 1.0f, -300.0f, 900.0f, 80.0f, 0};
  NoiseSettings& n = p->noise;
  n.auralization_select = 3;
  n.mic_L[3] = 4;
  n.mic_R[3] = 5;
  n.mic_R_delay[3] = 0.25f;
  n.auralization_ir_start_ms = -2.0f;
  n.auralization_ir_stop_ms = 300.0f;

  const TimePlotWindow view = timePlotWindow(TIME_PLOT_VIEW, *p);
  EXPECT_EQ(view.mic, 1);
  EXPECT_EQ(view.start_ms, -5.0f);
  EXPECT_EQ(view.stop_ms, 40.0f);
  EXPECT_EQ(view.yRange_dB, 60.0f);
  EXPECT_EQ(view.filter, 2.0f);
  EXPECT_EQ(view.filter_Hz, 500.0f);
  EXPECT_TRUE(view.processed);
  EXPECT_FALSE(view.largeOffset);

  p->time_domain.large_ir_offset = 1;
  const TimePlotWindow longView = timePlotWindow(TIME_PLOT_VIEW, *p);
  EXPECT_TRUE(longView.largeOffset);
  EXPECT_EQ(longView.start_ms, -300.0f);
  EXPECT_EQ(longView.stop_ms, 900.0f);
  EXPECT_EQ(longView.yRange_dB, 80.0f);

  struct Row {
    int type;
    int mic;
    float start, stop;
    bool processed;
  };
  // Kinds 2 and 4 are the left ear, 3 and 5 the right, and 4 and 5 are unprocessed. The right
  // ear's window moves by its delay of 0.25 ms at both ends: -2 becomes -1.75 and 300 becomes
  // 300.25.
  for (const Row& row : {Row{2, 4, -2.0f, 300.0f, true}, Row{3, 5, -1.75f, 300.25f, true},
                         Row{4, 4, -2.0f, 300.0f, false}, Row{5, 5, -1.75f, 300.25f, false}}) {
    SCOPED_TRACE(row.type);
    const TimePlotWindow w = timePlotWindow(row.type, *p);
    EXPECT_EQ(w.mic, row.mic);
    EXPECT_FLOAT_EQ(w.start_ms, row.start);
    EXPECT_FLOAT_EQ(w.stop_ms, row.stop);
    EXPECT_EQ(w.processed, row.processed);
    EXPECT_EQ(w.filter, 0.0f);
    // large_ir_offset is still 1 from the long view above: the ear kinds ignore it, keep the 60 dB
    // of the short view and leave out the filter set there.
    EXPECT_FALSE(w.largeOffset);
    EXPECT_EQ(w.yRange_dB, 60.0f);
  }

  // One microphone for both ears: the right ear is not shifted.
  n.mic_R[3] = 4;
  EXPECT_EQ(timePlotWindow(3, *p).start_ms, -2.0f);
}

TEST(TimePlotOptions, FollowTheMixerSwitchesAndTheKind) {
  struct Row {
    const char* label;
    int type;
    bool trim, eq, tc, bm, bmXo, longView;
    uint64_t include;
    int32_t options;
  };
  // Bass management sets 0x200 and 0x400, the crossover display 0x200 and 0x800, so together they
  // give 0xE00; with 0x100, 0x040 and 0x080 the sum is 0xFC0. The long view drops the bass
  // management bits but not those of the crossover display. The raw ear kinds give 0 whatever the
  // switches.
  const Row rows[] = {
      {"nothing on", 0, false, false, false, false, false, false, 0x3f, 0x000},
      {"trims", 0, true, false, false, false, false, false, 0x3f, 0x100},
      {"equaliser", 0, false, true, false, false, false, false, 0x3f, 0x040},
      {"tone control", 0, false, false, true, false, false, false, 0x3f, 0x080},
      {"bass management", 0, false, false, false, true, false, false, 0x3f, 0x600},
      {"bass management, long view", 0, false, false, false, true, false, true, 0x3f, 0x000},
      {"bass management, only the sub included", 0, false, false, false, true, false, false, 0x20, 0x000},
      {"crossover display", 0, false, false, false, false, true, false, 0x3f, 0xA00},
      {"crossover display, long view", 0, false, false, false, false, true, true, 0x3f, 0xA00},
      {"all", 0, true, true, true, true, true, false, 0x3f, 0xFC0},
      {"all, left ear", 2, true, true, true, true, true, false, 0x3f, 0xFC0},
      {"all, right ear", 3, true, true, true, true, true, false, 0x3f, 0xFC0},
      {"all, raw left ear", 4, true, true, true, true, true, false, 0x3f, 0x000},
      {"all, raw right ear", 5, true, true, true, true, true, false, 0x3f, 0x000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    // A new project for each row, so that no switch carries over from the row before.
    auto p = sixSpeakers();
    p->dsp.apply_trim = row.trim;
    p->dsp.apply_eq = row.eq;
    p->dsp.apply_tc = row.tc;
    p->dsp.apply_bm = row.bm;
    p->main.apply_bm_xo = row.bmXo;
    p->main.spk_include = row.include;
    p->time_domain.large_ir_offset = row.longView;
    EXPECT_EQ(timePlotOptions(*p, timePlotWindow(row.type, *p)), row.options);
  }
}

// ==== Curves per loudspeaker

TEST(TimeCurves, WithoutBassManagementEveryIncludedLoudspeakerGivesItsOwn) {
  auto p = sixSpeakers();
  p->measurement.ch_cp[0] = 0b11000;
  p->measurement.ch_cp_src[0] = 3;
  p->main.spk_include = 0b110101 | (uint64_t{1} << 40);  // a bit beyond the loudspeakers
  // RR has its own curve although it is in a copy group, and so has the subwoofer; RL and FR are
  // missing only because their bits are not set in the mask.
  EXPECT_EQ(speakersOf(*p, false), (std::vector<int32_t>{0, 2, 4, 5}));
}

TEST(TimeCurves, WithBassManagementSubsGiveNoneAndCopyGroupsOneSum) {
  auto p = sixSpeakers();
  MeasurementSettings& m = p->measurement;
  m.ch_cp[0] = 0b11000;  // RL takes its measurement over for RR
  m.ch_cp_src[0] = 3;
  m.ch_cp[1] = 0b00011;  // FL and FR, FR as the source
  m.ch_cp_src[1] = 1;

  TimeCurve curves[PROJECT_MAX_SPEAKERS];
  // The order goes by loudspeaker and not by group slot: the group in slot 1, with FR as its
  // source, comes before the one in slot 0. The subwoofer is included but gives no curve.
  ASSERT_EQ(timeCurvesOf(*p, true, curves), 3);
  EXPECT_EQ(curves[0].speaker, 1);
  EXPECT_EQ(curves[0].speakers, 0b11u);
  EXPECT_TRUE(curves[0].groupSum);
  EXPECT_EQ(curves[1].speaker, 2);
  EXPECT_EQ(curves[1].speakers, 0b100u);
  EXPECT_FALSE(curves[1].groupSum);
  EXPECT_EQ(curves[2].speaker, 3);
  EXPECT_EQ(curves[2].speakers, 0b11000u);

  // The source excluded but a member included: the group's sum of that
  // member, named after the source.
  p->main.spk_include = 0b010111;
  ASSERT_EQ(timeCurvesOf(*p, true, curves), 3);
  EXPECT_EQ(curves[2].speaker, 3);
  // The mask holds only the members that are included, so the curve's own number, 3, need not be
  // among its bits.
  EXPECT_EQ(curves[2].speakers, 0b10000u);
  // No member included: no curve.
  p->main.spk_include = 0b000111;
  EXPECT_EQ(speakersOf(*p, true), (std::vector<int32_t>{1, 2}));
  // A loudspeaker in two groups belongs to the first.
  m.ch_cp[2] = 0b00100;
  m.ch_cp_src[2] = 2;
  m.ch_cp[1] = 0b00111;
  // The group in slot 1 now takes FL, FR and FC, which leaves slot 2 without a member and so
  // without a curve. RL and RR are still excluded.
  EXPECT_EQ(speakersOf(*p, true), (std::vector<int32_t>{1}));
}

TEST(LoudspeakerKinds, CountCopySourcesOnlyAndFrontLargeOnChannelsZeroAndOne) {
  auto p = sixSpeakers();
  DspParams& d = p->dsp;
  p->main.spk_include = 0;  // not consulted
  // Size 0 is large and other values are small, as the 2 further down shows. The subwoofer's size
  // is also 0, but it counts as a subwoofer and not as large.
  d.spk_size[0] = d.spk_size[1] = 1;
  const LoudspeakerKinds a = countLoudspeakerKinds(p->measurement, d);
  EXPECT_EQ(a.large, 3);  // FC, RL, RR
  EXPECT_EQ(a.small, 2);
  EXPECT_EQ(a.subs, 1);
  EXPECT_EQ(a.frontLarge, 0);

  d.spk_size[0] = d.spk_size[1] = 0;
  d.spk_size[2] = 2;
  p->measurement.ch_cp[0] = 0b11000;
  p->measurement.ch_cp_src[0] = 4;
  const LoudspeakerKinds b = countLoudspeakerKinds(p->measurement, d);
  // With RR as the source, RL is left out of the count, so the pair adds one large loudspeaker
  // instead of two.
  EXPECT_EQ(b.large, 3);  // FL, FR, RR (RL is a copy)
  EXPECT_EQ(b.small, 1);
  EXPECT_EQ(b.subs, 1);
  EXPECT_EQ(b.frontLarge, 2);
}

TEST(BassCurveSets, SubwoofersCarryTheBassAndTheCentreRuleNeedsAllItsConditions) {
  auto p = sixSpeakers();
  p->dsp.bass_gain_dB = -3.0f;
  p->dsp.spk_size[2] = 1;  // small centre, large front pair
  BassCurveSets sets = bassCurveSets(*p, 6);
  // setA and setB are masks, here the subwoofer and the front pair, while centre is a loudspeaker
  // number. With a subwoofer present the level is the bass gain alone.
  EXPECT_EQ(sets.setA, 1u << 5);
  EXPECT_EQ(sets.setB, 0b11u);
  EXPECT_EQ(sets.centre, 2);
  EXPECT_EQ(sets.level_dB, -3.0f);

  struct Breaker {
    const char* label;
    // Lambdas without captures convert to this plain pointer. The count is passed by reference
    // beside the project because it is an argument of bassCurveSets and not a field a row could
    // change.
    void (*apply)(ProjectState&, int32_t&);
  };
  const Breaker breakers[] = {
      {"two loudspeakers besides the sub in the library", [](ProjectState&, int32_t& n) { n = 3; }},
      {"a small front loudspeaker", [](ProjectState& q, int32_t&) { q.dsp.spk_size[1] = 1; }},
      {"a large centre", [](ProjectState& q, int32_t&) { q.dsp.spk_size[2] = 0; }},
      {"no centre", [](ProjectState& q, int32_t&) { q.measurement.bm_xo_spk = -1; }},
  };
  // Each row breaks one condition in a new project. The subwoofer must still carry the bass, while
  // the front pair and the centre drop out together.
  for (const Breaker& breaker : breakers) {
    SCOPED_TRACE(breaker.label);
    auto q = sixSpeakers();
    q->dsp.spk_size[2] = 1;
    int32_t library = 6;
    breaker.apply(*q, library);
    sets = bassCurveSets(*q, library);
    EXPECT_EQ(sets.setA, 1u << 5);
    EXPECT_EQ(sets.setB, 0u);
    EXPECT_EQ(sets.centre, -1);
  }
}

TEST(BassCurveSets, WithoutSubwoofersTheLargeOnesOrAllSmallOnesCarryTheBass) {
  auto p = sixSpeakers();
  p->measurement.subs = 0;
  p->dsp.bass_gain_dB = 2.0f;
  for (int ch = 0; ch < 6; ++ch) p->dsp.spk_size[ch] = 1;
  BassCurveSets sets = bassCurveSets(*p, 6);
  EXPECT_EQ(sets.setA, 0x3fu);
  // The level falls by 15 log10 of the number of loudspeakers that share the bass: six give -11.67
  // dB, and with the gain of 2 dB the result is -9.67 dB.
  EXPECT_NEAR(sets.level_dB, -15.0 * std::log10(6.0) + 2.0, 1e-5);
  EXPECT_EQ(sets.setB, 0u);
  EXPECT_EQ(sets.centre, -1);

  // As soon as some are large, the small ones no longer carry bass: only bits 0 and 3 remain, and
  // the level for two is -4.52 + 2 = -2.52 dB.
  p->dsp.spk_size[0] = p->dsp.spk_size[3] = 0;
  sets = bassCurveSets(*p, 6);
  EXPECT_EQ(sets.setA, 0b1001u);
  EXPECT_NEAR(sets.level_dB, -15.0 * std::log10(2.0) + 2.0, 1e-5);
  EXPECT_EQ(sets.centre, -1);
}

// ==== Lengths and spans

TEST(TimeCurveLength, RoundsHalfAwayFromZeroAndHoldsToTheLimit) {
  EXPECT_EQ(timeCurveLength(1000.0f, 2.5f, 100), 3);
  EXPECT_EQ(timeCurveLength(1000.0f, 2.4f, 100), 2);
  // 500 ms at 48 kHz would be 24000 samples and is cut to the limit; the negative window below
  // gives 0, never a negative length.
  EXPECT_EQ(timeCurveLength(48000.0f, 500.0f, 12000), 12000);
  EXPECT_EQ(timeCurveLength(48000.0f, -1.0f, 12000), 0);
}

TEST(LargeOffsetSpan, StartsAtTheWindowMovedByTheDelayTrimAfterThePreDelay) {
  struct Row {
    const char* label;
    float start, window, trim;
    int32_t first, length;
  };
  // 1000 Hz: one sample per ms; pre-delay 100, 1000 stored samples, at most 500.
  const Row rows[] = {
      {"plain", -20.0f, 50.0f, 0.0f, 80, 50},
      {"delay trim moves it back", -20.0f, 50.0f, 5.0f, 75, 50},
      {"half a sample rounds away from zero", -20.5f, 50.0f, 0.0f, 79, 50},
      {"before the buffer", -300.0f, 50.0f, 0.0f, 0, 50},
      {"after the buffer", 2000.0f, 50.0f, 0.0f, 999, 1},
      {"up to the buffer's end", 850.0f, 100.0f, 0.0f, 950, 50},
      {"at most the cap", 0.0f, 800.0f, 0.0f, 100, 500},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const SampleSpan span = largeOffsetSpan(row.start, row.window, row.trim, 1000.0f, 100, 1000, 500);
    EXPECT_EQ(span.first, row.first);
    EXPECT_EQ(span.length, row.length);
  }
}

// ==== Thinning

// The point of a group, written out: the extreme of larger magnitude, the
// negative one when both are as large; zero bounds both.
float referencePeak(const std::vector<float>& x, size_t from, size_t count) {
  double low = 0.0, high = 0.0;
  for (size_t i = from; i < from + count; ++i) {
    low = std::min(low, static_cast<double>(x[i]));
    high = std::max(high, static_cast<double>(x[i]));
  }
  return static_cast<float>(std::fabs(high) > std::fabs(low) ? high : low);
}

TEST(PeakThinning, LongCurvesKeepEveryGroupsExtreme) {
  struct Row {
    int32_t length, factor, points;
  };
  // The factor is the length divided by 1000 without its fraction, so thinning begins at 2000
  // samples. Samples that do not fill a last group are dropped: 2999 in groups of 2 give 1499
  // points and lose one sample.
  for (const Row& row : {Row{1999, 1, 1999}, Row{2000, 2, 1000}, Row{2999, 2, 1499}, Row{4500, 4, 1125},
                         Row{192000, 192, 1000}}) {
    SCOPED_TRACE(row.length);
    std::vector<float> curve(static_cast<size_t>(row.length));
    for (size_t i = 0; i < curve.size(); ++i) curve[i] = std::sin(0.37f * i) * std::cos(0.011f * i);
    // thinToPeaks writes its points over the front of the curve, so the expected values need a
    // copy taken before the call.
    const std::vector<float> original = curve;
    const int32_t factor = peakThinningFactor(row.length);
    EXPECT_EQ(factor, row.factor);
    ASSERT_EQ(thinToPeaks(curve.data(), row.length, factor), row.points);
    for (int32_t j = 0; j < row.points; ++j) {
      const float expected =
          factor == 1 ? original[j] : referencePeak(original, static_cast<size_t>(j) * factor, factor);
      ASSERT_EQ(curve[j], expected) << "point " << j;
    }
  }
}

TEST(PeakThinning, TiesKeepTheNegativeSample) {
  struct Row {
    float a, b, point;
  };
  for (const Row& row : {Row{0.2f, -0.5f, -0.5f}, Row{0.5f, -0.5f, -0.5f}, Row{0.1f, 0.3f, 0.3f},
                         Row{-0.1f, -0.3f, -0.3f}, Row{0.0f, 0.0f, 0.0f}}) {
    std::vector<float> curve(2000);
    for (size_t i = 0; i < curve.size(); i += 2) {
      curve[i] = row.a;
      curve[i + 1] = row.b;
    }
    ASSERT_EQ(thinToPeaks(curve.data(), 2000, 2), 1000);
    EXPECT_EQ(curve[0], row.point) << row.a << ", " << row.b;
    // The last point shows that the grouping still holds at the end of the curve.
    EXPECT_EQ(curve[999], row.point);
  }
}

// ==== Distortion markers

TEST(DistortionMarkers, SitAtTheImpulsesInsideTheWindow) {
  // Time by which each harmonic comes before the fundamental, in ms, starting with harmonic 2.
  const float delays_ms[CAL_HARMONICS] = {400.0f, 250.0f, 180.0f, 140.0f, 110.0f, 95.5f};
  // Half the amplitude of the 60 dB range, drawn downwards: 10^(60 / 20) is 1000, so the marker is
  // at -500.
  const float marker = -0.5f * std::pow(10.0f, 60.0f / 20.0f);
  std::vector<float> fundamental(1000), harmonics(1000);

  // From 0 ms at 48 kHz, thinned by 48 (1 ms per point): only the
  // fundamental, at point 0.
  drawDistortionMarkers(fundamental.data(), harmonics.data(), 1000, 48000.0f, 48, 0.0f, delays_ms, 60.0f);
  EXPECT_EQ(fundamental[0], marker);
  for (size_t i = 1; i < 1000; ++i) ASSERT_EQ(fundamental[i], -10.0f);
  for (float v : harmonics) ASSERT_EQ(v, -10.0f);

  // From -300 ms: the fundamental at point 300, the harmonics 2 (400 ms
  // early) outside, the others at 300 - delay (95.5 ms: trunc(-95.5) = -95).
  drawDistortionMarkers(fundamental.data(), harmonics.data(), 1000, 48000.0f, 48, -300.0f, delays_ms, 60.0f);
  EXPECT_EQ(fundamental[300], marker);
  std::vector<size_t> marked;
  for (size_t i = 0; i < harmonics.size(); ++i)
    if (harmonics[i] != -10.0f) marked.push_back(i);
  // Point 300 less each delay: 250 gives 50, 180 gives 120, 140 gives 160 and 110 gives 190.
  // Harmonic 2 would be at -100 and must be skipped, not written before the buffer.
  EXPECT_EQ(marked, (std::vector<size_t>{50, 120, 160, 190, 205}));
  EXPECT_EQ(harmonics[205], marker);
}

}  // namespace
