// The Clarity view on the fixture project: its controls, its curves in dB
// and linear, and its edits through the controller.

#include "CALDelegateInternals.h"
#include "ClarityComponent.h"
#include "project_rig.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"
#include "view_curves.h"

namespace {

// Drives a ClarityComponent against the fixture project and checks its controls, its plot and the
// edits it passes to the controller. SetUp fills the live project, copies it into the controller's
// working state and only then creates the view. Tests change the live settings, call refreshed()
// to bring the view up to date, and read the controls by component ID or the curves from plot().
class ClarityView : public ProjectRig {
 protected:
  void SetUp() override {
    connectProgram();
    openFixture();
    ProjectState& live = programState().live;
    // The values follow the field order of ClaritySettings. The third is the band, 2, which the
    // combo box shows as ID 3; 600 and -60 return in the tests as the time limit in milliseconds
    // and the bottom of the dB axis.
    live.clarity = ClaritySettings{0x7, fixture::kPositions, 2, 600.0f, -60.0f, 1, 0, 1 | 16, 0};
    // All bands start out equal, so a later edit of band 2 stands out against its neighbours.
    for (int band = 0; band < DSP_CLARITY_BANDS; ++band) {
      live.dsp.er_ms[band] = 40.0f;
      live.dsp.r_gain_dB[band] = -5.0f;
      live.dsp.r_rt60_ms[band] = 400.0f;
    }
    internals(*delegate).workingState = live;
    view = std::make_unique<ClarityComponent>(*delegate);
  }
  // The view refreshed with its curves due.
  ClarityComponent& refreshed() {
    // Only the clarity settings are copied here. A test that changes another part of the live
    // project has to update workingState itself before calling this.
    internals(*delegate).workingState.clarity = programState().live.clarity;
    internals(*delegate).clarityDirty = true;
    view->updatePlot();
    return *view;
  }
  template <typename Control>
  Control& control(const char* id) {
    // The cast gives null both for an unknown ID and for a control of another type.
    auto* found = dynamic_cast<Control*>(view->findChildWithID(id));
    EXPECT_NE(found, nullptr) << id;
    return *found;
  }
  std::vector<std::string> names() const { return viewtest::curveNames(view->plot()); }

  // Declared in the derived fixture, so it is destroyed before the base class's members, among
  // them the controller it was built on.
  std::unique_ptr<ClarityComponent> view;
};

TEST_F(ClarityView, BandItemsShowTheRoomLevelsOnEveryRefresh) {
  const float levels[][DSP_CLARITY_BANDS] = {{-1.04f, -2.0f, -3.25f, 0.5f}, {-7.0f, -8.0f, -9.0f, -10.0f}};
  for (const auto& level : levels) {
    std::copy(std::begin(level), std::end(level), internals(*delegate).roomLevelsDb);
    view->updatePlot();
    juce::ComboBox& bands = control<juce::ComboBox>("band combo box");
    // Still four after the second round, so a refresh replaces the items instead of adding to
    // them.
    ASSERT_EQ(bands.getNumItems(), 4);
    for (int band = 0; band < DSP_CLARITY_BANDS; ++band)
      EXPECT_EQ(bands.getItemText(band).toStdString(), clarityBandItem(band, level[band]));
    EXPECT_EQ(bands.getSelectedId(), 3);
  }
  EXPECT_EQ(control<juce::ComboBox>("band combo box").getItemText(1), "Low  (st att -8.0 dB)");
}

TEST_F(ClarityView, ABandOutsideTheFourIsTheFirst) {
  ProjectState& live = programState().live;
  // Only band 0 gets 700 ms, so the slider's value shows which band the view fell back to.
  live.dsp.r_rt60_ms[0] = 700.0f;
  live.clarity.band = 7;
  internals(*delegate).workingState = live;
  refreshed();
  EXPECT_EQ(control<juce::ComboBox>("band combo box").getSelectedId(), 1);
  EXPECT_EQ(control<juce::Slider>("Reverb time").getValue(), 700.0);
  EXPECT_EQ(names().size(), 5u);
}

TEST_F(ClarityView, DecibelAndLinearCurves) {
  ClarityComponent& shown = refreshed();
  GraphDisplay& plot = shown.plot();
  EXPECT_EQ(names(),
            (std::vector<std::string>{"Room Response", "Schroeder Integral", "Room Model",
                                      "Room Response with Clarity", "Negative Room Response with Clarity"}));
  EXPECT_EQ(plot.yLabel, "[dB]");
  EXPECT_EQ(plot.yMax, 0.0);
  EXPECT_EQ(plot.yMin, -60.0);
  ASSERT_GE(plot.yGridCount, 2);
  EXPECT_EQ(plot.yGrid[1] - plot.yGrid[0], 5.0);
  const juce::uint32 colours[] = {0xffffffff, 0xffff0000, 0xff00ff00, 0x80ffff00, 0xff00ffff};
  for (size_t k = 0; k < plot.curves.size(); ++k) {
    EXPECT_EQ(plot.curves[k]->colour.getARGB(), colours[k]) << k;
    EXPECT_EQ(plot.curves[k]->thickness, k == 3 ? 8.0f : 2.0f) << k;
    EXPECT_GT(plot.curves[k]->count, 1) << k;
    // Blocks of 512 samples at their times, within the 600 ms asked for.
    const int last = plot.curves[k]->count - 1;
    // A point's time is its block number * 512 * 1000 / sample rate. At 48000 Hz, for example,
    // block 56 lies at 597.3 ms and block 57 would pass the 600 ms limit.
    EXPECT_NEAR(plot.curves[k]->x[last], last * 512 * 1000.0 / programState().live.measurement.sfreq_Hz,
                1e-3);
    EXPECT_LE(plot.curves[k]->x[last], 600.0f);
  }
  EXPECT_FALSE(testsupport::saveSnapshot(shown, "calibration-clarity-db").empty());

  programState().live.clarity.dB_lin = 1;
  refreshed();
  EXPECT_EQ(names().size(), 4u);
  EXPECT_EQ(plot.yLabel, "Amplitude");
  EXPECT_EQ(plot.yMax, 1.0);
  EXPECT_LE(plot.yMin, -0.4 + 1e-6);
  EXPECT_FALSE(testsupport::saveSnapshot(shown, "calibration-clarity").empty());
}

TEST_F(ClarityView, MeanWithoutPositionsGivesEmptyCurves) {
  // Cleared in both copies, because refreshed() does not carry the main settings over. The five
  // curves still exist, but without points.
  programState().live.main.mic_include = 0;
  internals(*delegate).workingState.main.mic_include = 0;
  refreshed();
  ASSERT_EQ(names().size(), 5u);
  for (const GraphCurve* curve : view->plot().curves) EXPECT_EQ(curve->count, 0);
}

TEST_F(ClarityView, TheComparisonDisablesOnlyTheEditors) {
  for (bool comparison : {false, true}) {
    internals(*delegate).comparisonActive = comparison;
    view->updatePlot();
    // The IDs have to match the component's own spelling exactly, "legnth" included.
    for (const char* id : {"ER legnth", "Reverb gain", "Reverb time", "ER length label", "Reverb gain label",
                           "Reverb time label", "optimize button"})
      EXPECT_EQ(view->findChildWithID(id)->isEnabled(), !comparison) << id;
    for (const char* id : {"loudspeaker select combo box", "mic combo box", "band combo box",
                           "sorting on toggle button", "toggle button"})
      EXPECT_TRUE(view->findChildWithID(id)->isEnabled()) << id;
  }
}

TEST_F(ClarityView, ADragEndAppliesTheBandValueAndMarksTheView) {
  view->updatePlot();
  juce::Slider& gain = control<juce::Slider>("Reverb gain");
  EXPECT_EQ(gain.getValue(), -5.0);
  // Cleared first, so that the flag checked at the end can only come from the drag.
  internals(*delegate).clarityDirty = false;
  // Pressed on the thumb's track at its left end, dragged to the right end.
  const juce::Rectangle<int> track = gain.getLocalBounds().withTrimmedRight(60);
  // The drag runs from the middle of the track to 40 pixels past its right edge, so the slider
  // stops at the top of its range, 0 dB.
  widgettest::drag(gain, track.getCentre().toFloat(),
                   {static_cast<float>(track.getRight() + 40), static_cast<float>(track.getCentreY())});
  EXPECT_EQ(programState().live.dsp.r_gain_dB[2], 0.0f);
  EXPECT_EQ(programState().live.dsp.r_gain_dB[1], -5.0f);
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::clarity));
}

TEST_F(ClarityView, OptimizeFitsTheBandAndTheRefreshShowsIt) {
  view->updatePlot();
  // JUCE delivers triggerClick() asynchronously, so the messages have to be pumped before the
  // request can be seen. The click only records the request; the next updatePlot() runs the fit
  // and clears it.
  control<juce::TextButton>("optimize button").triggerClick();
  widgettest::pump();
  EXPECT_TRUE(delegate->clarityFitRequested());
  view->updatePlot();  // the container's refresh
  EXPECT_FALSE(delegate->clarityFitRequested());
  const DspParams& live = programState().live.dsp;
  // The fit may leave one of the two values as it was, so a change in either is enough.
  EXPECT_TRUE(live.r_gain_dB[2] != -5.0f || live.r_rt60_ms[2] != 400.0f);
  EXPECT_NEAR(control<juce::Slider>("Reverb gain").getValue(), live.r_gain_dB[2], 0.05);  // on its 0.1 steps
  EXPECT_EQ(control<juce::Slider>("Reverb time").getValue(), live.r_rt60_ms[2]);
}

}  // namespace
