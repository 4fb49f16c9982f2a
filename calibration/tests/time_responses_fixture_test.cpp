// The time and binaural responses of the fixture project against the truth
// of the room it was measured in.

#include <algorithm>
#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "TimeDomainComponent.h"
#include "binaural_responses.h"
#include "project_rig.h"
#include "time_plot.h"

namespace {

class FixtureResponses : public ProjectRig {
 protected:
  using Curves = TimePlotCurves;

  void SetUp() override {
    connectProgram();
    openFixture();
    ProjectState& live = programState().live;
    live.dsp.apply_trim = live.dsp.apply_eq = live.dsp.apply_tc = live.dsp.apply_bm = 0;
    live.main.apply_bm_xo = 0;
    live.main.spk_include = (1u << fixture::kLoudspeakers) - 1;
    live.main.normalize_dB = 0.0f;
    for (int s = 0; s < PROJECT_MAX_SPEAKERS; ++s) live.dsp.delay_trim[s] = live.dsp.gain_trim[s] = 0.0f;
    internals(*delegate).workingState = live;
  }

  // The Time Domain view's curves computed afresh, or another kind of response.
  Curves timePlot(int type) {
    if (type != TIME_PLOT_VIEW) return delegate->computeTimePlot(type);
    internals(*delegate).timeDomainDirty = true;
    return timeDomainCurves(*delegate).value_or(Curves{});
  }

  static int peakIndex(const float* curve, int length) {
    return static_cast<int>(std::max_element(curve, curve + length,
                                             [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                            curve);
  }
};

// Trims off: each loudspeaker's largest peak lies as far from loudspeaker
// 0's as the room delays its direct sound (within a sample), with the
// polarity it is wired with. The subwoofer's peak comes late through its
// low-pass and is left out.
TEST_F(FixtureResponses, EachLoudspeakersPeakLiesAtItsDelayWithItsPolarity) {
  TimeDomainSettings& td = programState().live.time_domain;
  td.ir_start_ms = -5.0f;
  td.ir_stop_ms = 35.0f;
  const sim::SceneTruth& truth = fixture::responses().truth;
  for (int d = 0; d < fixture::kPositions; ++d) {
    SCOPED_TRACE(d);
    td.mic = d;
    const Curves c = timePlot(TIME_PLOT_VIEW);
    ASSERT_EQ(c.count, fixture::kLoudspeakers);
    ASSERT_EQ(c.length, 1920);
    const int reference = peakIndex(c.curves[0], c.length);
    for (int s = 0; s < fixture::kLoudspeakers; ++s) {
      if (s == fixture::kSubwoofer) continue;
      SCOPED_TRACE(s);
      const int peak = peakIndex(c.curves[s], c.length);
      EXPECT_NEAR((peak - reference) / 48.0, truth.relative(d, s, d, 0).delay_ms, 1.0 / 48.0);
      EXPECT_EQ(c.curves[s][peak] < 0.0f, truth.paths[d][s].inverted);
    }
  }
}

// The long view from as early as the stored responses reach, 1 ms per
// point: the markers of the harmonics sit on the room's small impulses at
// the sweep's harmonic delays before the first direct sound, and nothing
// lies between them.
TEST_F(FixtureResponses, TheLongViewsMarkersSitOnTheImpulsesAtTheHarmonicDelays) {
  const CalState* cal = cal_main_state();
  const int origin = static_cast<int>(std::floor(cal->ir_offset * 1000.0 / cal->fs));  // time 0, in points
  TimeDomainSettings& td = programState().live.time_domain;
  td.large_ir_offset = 1;
  td.ir_lio_start_ms = static_cast<float>(-origin);
  td.ir_lio_stop_ms = static_cast<float>(1000 - origin);
  td.mic = 0;
  const Curves c = timePlot(TIME_PLOT_VIEW);
  ASSERT_EQ(c.count, fixture::kLoudspeakers + 2);
  ASSERT_EQ(c.length, 1000);
  auto markedPoints = [&](const float* markers) {
    std::vector<int> marked;
    for (int j = 0; j < c.length; ++j)
      if (markers[j] != -10.0f) marked.push_back(j);
    return marked;
  };
  EXPECT_EQ(markedPoints(c.curves[fixture::kLoudspeakers]), std::vector<int>{origin});

  // The loudspeaker whose direct sound comes first sits just after time 0.
  int first = 0;
  const sim::SceneTruth& truth = fixture::responses().truth;
  for (int s = 1; s < fixture::kLoudspeakers; ++s)
    if (s != fixture::kSubwoofer && truth.paths[0][s].delay_ms < truth.paths[0][first].delay_ms) first = s;
  const float* curve = c.curves[first];
  const int direct = peakIndex(curve, c.length);
  EXPECT_GE(direct, origin);
  EXPECT_LE(direct, origin + 2);

  const std::vector<int> marked = markedPoints(c.curves[fixture::kLoudspeakers + 1]);
  ASSERT_EQ(marked.size(), size_t{CAL_HARMONICS});
  auto loudest = [&](int from, int to) {
    float level = 0.0f;
    for (int j = std::max(from, 0); j <= std::min(to, c.length - 1); ++j)
      level = std::max(level, std::fabs(curve[j]));
    return level;
  };
  const float directLevel = std::fabs(curve[direct]);
  for (int k = 0; k < CAL_HARMONICS; ++k) {
    SCOPED_TRACE(k);
    EXPECT_GT(loudest(marked[k] - 1, marked[k] + 3), 0.003f * directLevel);  // -40 dB impulses
    if (k + 1 < CAL_HARMONICS) {
      const int middle = (marked[k] + marked[k + 1]) / 2;
      EXPECT_LT(loudest(middle - 2, middle + 2), 0.0005f * directLevel);
    }
  }
}

// Both sets of binaural responses: with the renderer bypassed, a loudspeaker
// at 30 degrees plays on the left ear only, one at -30 on the right ear.
TEST_F(FixtureResponses, BinauralResponsesRenderTheLeftAndRightMasks) {
  ProjectState& live = programState().live;
  NoiseSettings& noise = live.noise;
  noise.mode = 1;
  noise.tracking = 1;
  noise.bypass_hrtf = 1;
  noise.auralization_select = 0;
  noise.mic_L[0] = noise.mic_R[0] = 0;
  noise.auralization_ir_start_ms = -5.0f;
  noise.auralization_ir_stop_ms = 250.0f;
  noise.spk_azi[0][0] = 30.0f;   // FL
  noise.spk_azi[1][0] = -30.0f;  // FR
  live.dsp.spk_L = 1u << 0;
  live.dsp.spk_R = 1u << 1;

  const Curves responses = timePlot(TIME_PLOT_LEFT_EAR);
  ASSERT_EQ(responses.count, fixture::kLoudspeakers);
  const std::vector<float> fl(responses.curves[0], responses.curves[0] + responses.length);
  const std::vector<float> fr(responses.curves[1], responses.curves[1] + responses.length);
  ASSERT_NE(fl[peakIndex(fl.data(), responses.length)], 0.0f);
  ASSERT_NE(fr[peakIndex(fr.data(), responses.length)], 0.0f);

  ASSERT_TRUE(delegate->prepareAuralizationResponses());
  const std::vector<float>& buffers = programState().auralizationResponses;
  ASSERT_EQ(buffers.size(), AURALIZATION_RESPONSES * size_t{CAL_RESPONSE_SLOT_SAMPLES});
  auto slot = [&](int input, int part, int ear) {
    return buffers.begin() + auralizationSlot(input, part, ear) * CAL_RESPONSE_SLOT_SAMPLES;
  };
  auto silent = [&](int input, int part, int ear) {
    return std::all_of(slot(input, part, ear), slot(input, part, ear) + CAL_RESPONSE_SLOT_SAMPLES,
                       [](float v) { return v == 0.0f; });
  };
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    EXPECT_TRUE(std::equal(fl.begin(), fl.end(), slot(0, part, 0)));
    EXPECT_TRUE(std::equal(fr.begin(), fr.end(), slot(1, part, 1)));
    EXPECT_TRUE(silent(0, part, 1));
    EXPECT_TRUE(silent(1, part, 0));
  }

  live.dsp.spk_L = live.dsp.spk_R = 0;
  ASSERT_TRUE(delegate->prepareAuralizationResponses());
  for (int i = 0; i < AURALIZATION_RESPONSES; ++i) EXPECT_TRUE(silent(i / 4, i / 2 % 2, i % 2)) << i;
}

}  // namespace
