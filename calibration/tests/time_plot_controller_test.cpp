// The Time Domain view's curves from the controller, on a measurement of
// known impulse responses.

#include <cmath>

#include "CALDelegateInternals.h"
#include "responses_rig.h"
#include "time_plot.h"

namespace {

using TimePlot = ResponsesRig;

TEST_F(TimePlot, WithoutMeasurementDataThereAreNoCurves) {
  Curves c = viewCurves();
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.length, -1);
  EXPECT_EQ(c.yRange, -1.0f);
  setUpProject();  // the library holds ideal responses only
  EXPECT_EQ(viewCurves().count, 0);
  for (int type : {2, 3, 4, 5}) EXPECT_EQ(timePlot(type).count, 0);
}

TEST_F(TimePlot, LoudspeakerPeaksLieAtTheirDelaysWithTheirPolarity) {
  measure();
  for (int mic = 0; mic < kMics; ++mic) {
    SCOPED_TRACE(mic);
    live().time_domain.mic = mic;
    const Curves c = viewCurves();
    ASSERT_EQ(c.count, kSpeakers);
    EXPECT_EQ(c.length, 1920);  // 40 ms
    EXPECT_EQ(c.yRange, 60.0f);
    EXPECT_FALSE(delegate->analysisViewDirty(AnalysisTabs::timeDomain));
    // One shift per position puts the earliest direct sound 1 ms (and the
    // 4 kHz search filter's lag) after time 0, which is 5 ms into the window.
    int earliest = 0;
    for (int s = 1; s < kSpeakers; ++s)
      if (paths[mic][s].delay < paths[mic][earliest].delay) earliest = s;
    const int reference = peakIndex(c.curves[earliest], c.length);
    EXPECT_NEAR(reference, 240 + 48, 3);
    for (int s = 0; s < kSpeakers; ++s) {
      SCOPED_TRACE(s);
      EXPECT_STREQ(c.names[s], live().measurement.names_spk[s]);
      const int peak = peakIndex(c.curves[s], c.length);
      EXPECT_EQ(peak - reference, paths[mic][s].delay - paths[mic][earliest].delay);
      EXPECT_EQ(c.curves[s][peak] > 0.0f, paths[mic][s].gain > 0.0f);
    }
  }
}

TEST_F(TimePlot, AClearDirtyFlagKeepsTheViewAndItsBuffers) {
  measure();
  ASSERT_EQ(viewCurves().count, kSpeakers);
  std::vector<float>& buffer = programState().timePlotCurves;
  std::fill(buffer.begin(), buffer.end(), 7.0f);
  const Curves c = timePlot(0);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.curves[0], nullptr);
  EXPECT_EQ(c.length, -1);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](float v) { return v == 7.0f; }));
}

TEST_F(TimePlot, ShownVerificationCurvesComeBackDirtyOrNot) {
  measure();
  CALProgramState& state = programState();
  state.verificationTimeCurves.assign(PROJECT_MAX_SPEAKERS * CAL_RESPONSE_SLOT_SAMPLES, 0.0f);
  state.verificationTimeLength = 1200;
  internals(*delegate).verificationCurveCount = kSpeakers;
  internals(*delegate).verificationBassManaged = true;
  internals(*delegate).verificationOffsetDb = 6.0f;
  internals(*delegate).showVerification = true;
  live().main.spk_include = 0b1011;  // FC left out
  for (bool dirty : {false, true}) {
    SCOPED_TRACE(dirty);
    internals(*delegate).timeDomainDirty = dirty;
    const Curves c = timePlot(0);
    ASSERT_EQ(c.count, 2);  // FL, FR: the sub is skipped after a bass-managed verification
    EXPECT_EQ(c.curves[0], state.verificationTimeCurves.data());
    EXPECT_EQ(c.curves[1], state.verificationTimeCurves.data() + CAL_RESPONSE_SLOT_SAMPLES);
    EXPECT_STREQ(c.names[1], "FR");
    EXPECT_EQ(c.length, 1200);
    EXPECT_EQ(c.yRange, 54.0f);
    EXPECT_EQ(delegate->analysisViewDirty(AnalysisTabs::timeDomain), dirty);
  }
  internals(*delegate).verificationBassManaged = false;
  EXPECT_EQ(timePlot(0).count, 3);
  internals(*delegate).showVerification = false;
  EXPECT_EQ(viewCurves().count, 3);  // the computed curves of the included loudspeakers
}

TEST_F(TimePlot, AFailingLibraryCallIsReportedWithoutCurves) {
  measure();
  live().dsp.apply_bm = 1;
  CalXover& xover = cal_main_state()->xover[0];
  xover.kind = 2;  // Linkwitz-Riley of an odd order: refused
  xover.order = 3;
  const TimePlotCurves c = delegate->computeTimePlot(TIME_PLOT_VIEW);
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.failure.code, CAL_ERR_INVALID);
  EXPECT_EQ(c.failure.message, "Error in cal_time_plot!");
}

TEST_F(TimePlot, TwoIncludedSubwoofersWithoutBassManagementAddTheirSum) {
  measure();
  live().measurement.subs = (1u << kSub) | (1u << 2);  // FC as a second sub
  Curves c = viewCurves();
  ASSERT_EQ(c.count, kSpeakers + 1);
  EXPECT_STREQ(c.names[kSpeakers], "Sum SUB");
  for (int i = 0; i < c.length; ++i)
    ASSERT_FLOAT_EQ(c.curves[kSpeakers][i], c.curves[2][i] + c.curves[kSub][i]) << i;

  live().main.spk_include = 0b0111;  // one sub left
  EXPECT_EQ(viewCurves().count, 3);

  live().main.spk_include = 0xf;
  live().dsp.apply_bm = 1;  // bass management: the subs give no curves at all
  c = viewCurves();
  ASSERT_EQ(c.count, 2);
  EXPECT_STREQ(c.names[0], "FL");
  EXPECT_STREQ(c.names[1], "FR");
}

TEST_F(TimePlot, ACopyGroupGivesOneCurveNamedAfterItsSource) {
  measure();
  MeasurementSettings& m = live().measurement;
  m.ch_cp[0] = 0b011;
  m.ch_cp_src[0] = 1;
  live().dsp.apply_bm = 1;
  live().main.spk_include = 0b1101;  // the source FR left out, its member FL in
  const Curves c = viewCurves();
  ASSERT_EQ(c.count, 2);
  EXPECT_STREQ(c.names[0], "FR");
  EXPECT_STREQ(c.names[1], "FC");
}

TEST_F(TimePlot, LongWindowsAreThinnedToTheirPeaks) {
  measure();
  struct Row {
    float stop_ms;
    int length;
  };
  // From -5 ms: 1999 and 2000 samples; 4 s is held to the 500 ms responses.
  for (const Row& row : {Row{36.6458333f, 1999}, Row{36.6666667f, 1000}, Row{4000.0f, 1000}}) {
    SCOPED_TRACE(row.stop_ms);
    live().time_domain.ir_stop_ms = row.stop_ms;
    const Curves c = viewCurves();
    ASSERT_EQ(c.count, kSpeakers);
    EXPECT_EQ(c.length, row.length);
  }
  // The thinned curve keeps each loudspeaker's peak with its sign, at the
  // point of its group (24 samples per point over 24000 samples).
  live().time_domain.ir_stop_ms = 30.0f;
  const Curves fine = viewCurves();
  std::vector<std::vector<float>> full;
  for (int s = 0; s < kSpeakers; ++s) full.emplace_back(fine.curves[s], fine.curves[s] + fine.length);
  live().time_domain.ir_stop_ms = 495.0f;
  const Curves coarse = viewCurves();
  ASSERT_EQ(coarse.length, 1000);
  for (int s = 0; s < kSpeakers; ++s) {
    const int peak = peakIndex(full[s].data(), fine.length);
    EXPECT_FLOAT_EQ(coarse.curves[s][peak / 24], full[s][peak]) << s;
  }
}

TEST_F(TimePlot, TheLongViewCopiesStoredSamplesAndMarksTheHarmonics) {
  measure();
  TimeDomainSettings& td = live().time_domain;
  td.large_ir_offset = 1;
  td.ir_lio_start_ms = -300.0f;
  td.ir_lio_stop_ms = 700.0f;
  td.ir_lio_y_range_dB = 40.0f;
  td.mic = 1;
  live().main.normalize_dB = -6.0f;
  live().dsp.gain_trim[2] = 3.0f;
  live().dsp.delay_trim[2] = 1.5f;
  live().dsp.apply_bm = 1;  // no bass management in the long view
  const Curves c = viewCurves();
  ASSERT_EQ(c.count, kSpeakers + 2);
  EXPECT_EQ(c.yRange, 40.0f);
  EXPECT_STREQ(c.names[kSpeakers], "Fundamental");
  EXPECT_STREQ(c.names[kSpeakers + 1], "Harmonic Distortions 2-7");
  const int factor = 48;  // 48000 samples thinned to 1000 points
  ASSERT_EQ(c.length, 1000);

  // FC: the stored samples from (start - delay trim) after the pre-delay,
  // scaled by the normalisation and its trim, thinned.
  const CalState* cal = cal_main_state();
  const float* stored = cal_main_buffers()->ir[1][2];
  const int first = static_cast<int>(std::lround((-300.0 - 1.5) * 48.0)) + cal->ir_offset;
  ASSERT_GE(first, 0);
  const double gain = std::pow(10.0, -6.0 / 20.0) * std::pow(10.0, 3.0 / 20.0);
  for (int j = 0; j < c.length; ++j) {
    double low = 0.0, high = 0.0;
    for (int i = j * factor; i < (j + 1) * factor; ++i) {
      low = std::min(low, stored[first + i] * gain);
      high = std::max(high, stored[first + i] * gain);
    }
    ASSERT_NEAR(c.curves[2][j], -low < high ? high : low, 1e-6) << j;
  }

  // Markers at 300 ms (the fundamental) and 300 ms before each harmonic's
  // delay, 1 ms per point.
  const float marker = -0.5f * std::pow(10.0f, 40.0f / 20.0f);
  EXPECT_EQ(c.curves[kSpeakers][300], marker);
  const float* harmonics = c.curves[kSpeakers + 1];
  for (float delay : cal_main_buffers()->harmonic_delay_ms) {
    const long point = std::lround(std::trunc(-delay)) + 300;
    if (point >= 0) {
      EXPECT_EQ(harmonics[point], marker) << delay;
    }
  }
  const long marked = std::count(harmonics, harmonics + c.length, marker);
  EXPECT_EQ(marked, std::count_if(std::begin(cal_main_buffers()->harmonic_delay_ms),
                                  std::end(cal_main_buffers()->harmonic_delay_ms),
                                  [](float d) { return std::trunc(-d) + 300 >= 0; }));
}

TEST_F(TimePlot, LoudspeakerKindsIgnoreTheInclusion) {
  measure();
  live().dsp.spk_size[0] = live().dsp.spk_size[1] = 1;
  live().main.spk_include = 0;
  int large = -1, small = -1, subs = -1, frontLarge = -1;
  delegate->countLoudspeakerKinds(&large, &small, &subs, &frontLarge);
  EXPECT_EQ(large, 1);
  EXPECT_EQ(small, 2);
  EXPECT_EQ(subs, 1);
  EXPECT_EQ(frontLarge, 0);
}

}  // namespace
