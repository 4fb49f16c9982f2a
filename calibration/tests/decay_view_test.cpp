// The Decay view on the fixture project, read through its plot's curve
// list, and against the decay of the room it was measured in.

#include <cmath>

#include "CALDelegateInternals.h"
#include "WaterfallComponent.h"
#include "project_rig.h"
#include "testsupport/gui.h"
#include "view_curves.h"

namespace {

// Each test changes the live project, pushes it through refreshed() and compares the curves the
// plot then holds. Comparisons run on copied samples from an earlier refresh, on values worked out
// in the test, or on the simulated room's known decay times. The optional EQ curve sits in front
// of the slices, so a slice has one index with the equaliser shown and the next lower one without
// it. Settings are changed in the live project, because refreshed() overwrites the working one.
class DecayView : public ProjectRig {
 protected:
  void SetUp() override {
    connectProgram();
    openFixture();
    ProjectState& live = programState().live;
    live.waterfall = WaterfallSettings{0, 1, 0, 0.0f, 3.0f, 2.0f, 50.0f, 2, 1 | 16};
    live.main.spk_select = 0;
    view = std::make_unique<WaterfallComponent>(*delegate);
  }
  WaterfallSettings& settings() { return programState().live.waterfall; }
  // Copies the live project over the working one and sets the dirty mark before the refresh, so
  // that a change made in live reaches the view. It returns the same component every time, which
  // lets a test hold one reference to the plot across several refreshes.
  WaterfallComponent& refreshed() {
    internals(*delegate).workingState = programState().live;
    internals(*delegate).decayDirty = true;
    view->refreshFromDelegate();
    return *view;
  }
  std::vector<std::string> names() const { return viewtest::curveNames(view->plot()); }

  std::unique_ptr<WaterfallComponent> view;
};

TEST_F(DecayView, CurvesWithAndWithoutTheEqualiser) {
  const std::vector<std::string> spectra = {"0 - 3 ms (direct)", "0 - 300 ms",   "20 - 300 ms",
                                            "50 - 300 ms",       "100 - 300 ms", "150 - 300 ms",
                                            "200 - 300 ms",      "300 - 300 ms"};
  // No active cell: the response alone.
  refreshed();
  std::vector<std::string> expected = spectra;
  expected.insert(expected.begin(), "EQ");
  EXPECT_EQ(names(), expected);
  const juce::uint32 palette[] = {0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff,
                                  0xff00ffff, 0xffff00ff, 0xffffff00, 0xffff7f7f};
  // The EQ curve takes index 0, so slice k is found at k + 1.
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(view->plot().curves[static_cast<size_t>(k + 1)]->colour.getARGB(), palette[k]);
  EXPECT_EQ(view->plot().yLabel, "gain [dB]");
  EXPECT_EQ(view->plot().yMax, 2.0);
  EXPECT_EQ(view->plot().yMin, -48.0);
  EXPECT_FALSE(testsupport::saveSnapshot(*view, "calibration-decay").empty());

  // One active cell adds one curve: nine names before, ten now.
  programState().live.dsp.eq_cells[0][0] = EqCell{5, 1000.0f, 6.0f, 2.0f};
  refreshed();
  EXPECT_EQ(names().size(), 10u);
  EXPECT_EQ(view->plot().curves[0]->type, 2);

  settings().eq = 0;
  refreshed();
  EXPECT_EQ(names(), spectra);
}

TEST_F(DecayView, NormalisationLeavesTheEqualiserAlone) {
  settings().eq = 0;
  GraphDisplay& plot = refreshed().plot();
  std::vector<std::vector<float>> plain;
  // The samples are copied, as the later refreshes change the curves behind the same plot
  // reference.
  for (const GraphCurve* curve : plot.curves) plain.emplace_back(curve->y, curve->y + curve->count);

  settings().normalize = 1;
  refreshed();
  ASSERT_EQ(plot.curves.size(), 8u);
  // With the equaliser hidden the reference is the first slice: a slice at -20 dB where the direct
  // sound is at -5 dB must read -15 dB.
  for (size_t c = 0; c < 8; ++c)
    for (int i = 0; i < plot.curves[c]->count; i += 17)
      ASSERT_NEAR(plot.curves[c]->y[i], plain[c][static_cast<size_t>(i)] - plain[0][static_cast<size_t>(i)],
                  1e-3)
          << c;

  settings().eq = 1;
  refreshed();
  ASSERT_EQ(plot.curves.size(), 9u);
  const GraphCurve& eq = *plot.curves[0];
  EXPECT_EQ(eq.name, "EQ");
  EXPECT_NEAR(eq.y[0], delegate->viewLevelOffset(decayEqView), 0.01);  // flat equaliser, lifted by its offset
  // With the EQ curve in the list the reference becomes the slice at index 2, "0 - 300 ms". It
  // must be exactly zero, and the direct sound at index 1 is now given relative to it.
  for (int i = 0; i < plot.curves[2]->count; i += 17) {
    ASSERT_EQ(plot.curves[2]->y[i], 0.0f);
    ASSERT_NEAR(plot.curves[1]->y[i], plain[0][static_cast<size_t>(i)] - plain[1][static_cast<size_t>(i)],
                1e-3);
  }
}

TEST_F(DecayView, MeanAveragesTheIncludedPositions) {
  settings().eq = 0;
  // Returns a copy of the first slice. Index 0 is the direct sound here because the equaliser is
  // switched off.
  auto directSound = [&](int mic) {
    settings().mic = mic;
    const GraphCurve& curve = *refreshed().plot().curves[0];
    return std::vector<float>(curve.y, curve.y + curve.count);
  };
  const std::vector<float> first = directSound(0), third = directSound(2);
  // Bits 0 and 2 include the first and third positions, the two read above.
  programState().live.main.mic_include = 0x5;
  const std::vector<float> mean = directSound(fixture::kPositions);
  ASSERT_EQ(mean.size(), first.size());
  for (size_t i = 0; i < mean.size(); i += 7) {
    // The mean is taken over power, not over decibels: 0 dB and -10 dB give (1 + 0.1) / 2 = 0.55,
    // which is -2.6 dB and not -5 dB.
    const double power = 0.5 * (std::pow(10.0, first[i] / 10.0) + std::pow(10.0, third[i] / 10.0));
    ASSERT_NEAR(mean[i], 10.0 * std::log10(power), 0.01) << i;
  }
}

TEST_F(DecayView, SplMovesEveryLevel) {
  settings().eq = 0;
  GraphDisplay& plot = refreshed().plot();
  // The axis limit and one level are saved as plain numbers before the refresh that moves them.
  const float plainTop = static_cast<float>(plot.yMax);
  const float plainLevel = plot.curves[0]->y[10];
  ProjectState& live = programState().live;
  live.main.spl = 1;
  const float shift =
      live.measurement.spl_calibrator - live.measurement.mic_calibrator[0] - 6.0f - live.main.normalize_dB;
  refreshed();
  EXPECT_EQ(plot.yLabel, "SPL [dB]");
  // The upper limit is rounded up to a whole decibel after the shift: a top of 2 and a shift of
  // 80.3 give 83. The curve itself moves by the unrounded shift.
  EXPECT_NEAR(plot.yMax, std::ceil(plainTop + shift), 1e-4);
  EXPECT_NEAR(plot.curves[0]->y[10], plainLevel + shift, 0.01);
}

TEST_F(DecayView, NoCurrentLoudspeakerDrawsNothing) {
  refreshed();
  // Curves must exist first, or the empty list below would prove nothing about the selection.
  ASSERT_FALSE(view->plot().curves.empty());
  programState().live.main.spk_select = -1;
  refreshed();
  EXPECT_TRUE(view->plot().curves.empty());
}

// The tail falls 60 dB per RT60: slices 100 ms apart differ by 6000 / RT60.
TEST_F(DecayView, SlicesFallAtTheRoomsDecayRate) {
  settings().eq = 0;
  settings().mic = fixture::kPositions;
  programState().live.main.spk_select = 2;
  programState().live.main.smoothing = 1;
  GraphDisplay& plot = refreshed().plot();
  const GraphCurve& at50 = *plot.curves[3];
  const GraphCurve& at150 = *plot.curves[5];
  ASSERT_EQ(at50.name, "50 - 300 ms");
  ASSERT_EQ(at150.name, "150 - 300 ms");
  const sim::SceneTruth& truth = fixture::responses().truth;
  double measured = 0.0, expected = 0.0;
  int n = 0;
  for (int i = 0; i < at50.count; ++i) {
    const double hz = 1000.0 * at50.x[i];
    if (hz < 500.0 || hz > 4000.0) continue;
    // The edges are upper limits: the search stops at the first one above hz, and the last band
    // takes whatever lies beyond.
    int band = 0;
    while (band < sim::kRoomBands - 1 && hz >= sim::kRoomBandEdgesHz[static_cast<size_t>(band)]) ++band;
    measured += at50.y[i] - at150.y[i];
    // For an RT60 of 400 ms this adds 60 * 100 / 400 = 15 dB.
    expected += 60.0 * 100.0 / truth.rt60_ms[static_cast<size_t>(band)];
    ++n;
  }
  // Enough points must fall between 500 and 4000 Hz for the averages to mean something, and n must
  // not be zero in the divisions.
  ASSERT_GT(n, 10);
  EXPECT_NEAR(measured / n, expected / n, 1.5);
}

}  // namespace
