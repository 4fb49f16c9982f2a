// The Time Domain view on the fixture project, read through its plot's
// curve list and controls, and against the truth of the room.

#include <cmath>

#include "CALDelegateInternals.h"
#include "TimeDomainComponent.h"
#include "project_rig.h"
#include "testsupport/gui.h"

namespace {

// Drives the Time Domain view on an opened fixture project: a test writes settings into the live
// project state, calls refreshed() to hand them to the delegate and redraw, then reads the plot's
// curves, axes and grid or the state of its controls. The peak test compares the curves with the
// simulated room's known delays and polarities. Settings changed after refreshed() need another
// call before the plot is read.
class TimeDomainView : public ProjectRig {
 protected:
  void SetUp() override {
    connectProgram();
    openFixture();
    view = std::make_unique<TimeDomainComponent>(*delegate);
  }
  TimeDomainSettings& settings() { return programState().live.time_domain; }
  // The view refreshed from the live project, its curves to be recomputed.
  TimeDomainComponent& refreshed() {
    // The delegate holds its own working copy of the project, so live edits are copied over first.
    // The dirty flag must be set too: with it clear the controller returns no curves, and the plot
    // would go on showing earlier ones.
    internals(*delegate).workingState = programState().live;
    internals(*delegate).timeDomainDirty = true;
    view->refreshFromDelegate();
    return *view;
  }
  // An unknown id fails the test without stopping it; the view itself stands in so that the
  // returned reference is valid.
  juce::Component& control(const char* id) {
    juce::Component* found = view->findChildWithID(id);
    EXPECT_NE(found, nullptr) << id;
    return found != nullptr ? *found : *view;
  }

  std::unique_ptr<TimeDomainComponent> view;
};

TEST_F(TimeDomainView, FilterControlsFollowTheFilterAndTheMode) {
  struct Case {
    int largeOffset, filter;
    bool filterOn, frequencyOn, octavesOn;
  };
  // The last row repeats filter 3, which otherwise enables all three controls, to show that the
  // large offset overrides the filter choice.
  const Case cases[] = {{0, 0, true, false, false},
                        {0, 1, true, true, false},
                        {0, 2, true, true, false},
                        {0, 3, true, true, true},
                        {1, 3, false, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "large offset " << c.largeOffset << ", filter " << c.filter);
    settings().large_ir_offset = c.largeOffset;
    settings().ir_filter = c.filter;
    refreshed();
    EXPECT_EQ(control("filter combo box").isEnabled(), c.filterOn);
    EXPECT_EQ(control("frequency slider").isEnabled(), c.frequencyOn);
    EXPECT_EQ(control("octaves slider").isEnabled(), c.octavesOn);
  }
}

TEST_F(TimeDomainView, CurvesTheirAxisAndGrid) {
  settings().ir_start_ms = -5.0f;
  settings().ir_stop_ms = 50.0f;
  // A range of 0 dB gives a linear axis from -1 to 1; eleven grid lines then lie 0.2 apart.
  settings().ir_y_range_dB = 0.0f;
  settings().legend = 1 | 16;
  GraphDisplay& plot = refreshed().plot();
  ASSERT_EQ(plot.curves.size(), size_t{fixture::kLoudspeakers});
  const char* names[] = {"FL", "FR", "FC", "FC 2", "SUB"};
  for (size_t k = 0; k < plot.curves.size(); ++k) {
    const GraphCurve& curve = *plot.curves[k];
    EXPECT_EQ(curve.name, names[k]);
    EXPECT_EQ(curve.colour.getARGB(), paletteColour(static_cast<int>(k)));
    EXPECT_EQ(curve.thickness, 2.0f);
    // The 55 ms window holds 2640 samples at 48 kHz, enough to be thinned, so the count is bounded
    // from below. Stopping here on failure also protects the indexing of the last point.
    ASSERT_GT(curve.count, 1000);  // long curves come thinned to their peaks
    EXPECT_FLOAT_EQ(curve.x[0], -5.0f);
    EXPECT_FLOAT_EQ(curve.x[curve.count - 1], 50.0f);
  }
  EXPECT_EQ(plot.xMin, -5.0);
  EXPECT_EQ(plot.xMax, 50.0);
  EXPECT_EQ(plot.yMax, 1.0);
  EXPECT_EQ(plot.yMin, -1.0);
  ASSERT_EQ(plot.yGridCount, 11);
  EXPECT_NEAR(plot.yGrid[0], -1.0, 1e-6);
  EXPECT_NEAR(plot.yGrid[1], -0.8, 1e-6);
  ASSERT_EQ(plot.xGridCount, PLOT_TICKS_MAX);
  EXPECT_EQ(plot.xGrid[0], -5.0);
  EXPECT_EQ(plot.xGrid[1], 0.0);
  EXPECT_EQ(plot.legendFlags, 1 | 16);
  EXPECT_FALSE(testsupport::saveSnapshot(*view, "calibration-timedomain").empty());

  // No loudspeaker selected: nothing comes back and the plot stays.
  programState().live.main.spk_include = 0;
  // This sets the dirty flag again, so the curves survive an empty result, not a skipped
  // computation.
  refreshed();
  EXPECT_EQ(plot.curves.size(), size_t{fixture::kLoudspeakers});
  EXPECT_EQ(plot.curves[0]->name, "FL");
}

TEST_F(TimeDomainView, ALongOffsetWindowIsDrawnWithAllItsPoints) {
  settings().large_ir_offset = 1;
  // The origin is the pre-delay as a negative time, so the window opens where the stored response
  // begins.
  settings().ir_lio_start_ms = static_cast<float>(programState().live.ir_origin_ms);
  settings().ir_lio_stop_ms = settings().ir_lio_start_ms + 4000.0f;
  GraphDisplay& plot = refreshed().plot();
  ASSERT_FALSE(plot.curves.empty());
  const GraphCurve& curve = *plot.curves[0];
  EXPECT_GT(curve.count, 0);
  EXPECT_FLOAT_EQ(curve.x[0], settings().ir_lio_start_ms);
  EXPECT_FLOAT_EQ(curve.x[curve.count - 1], settings().ir_lio_stop_ms);
  EXPECT_EQ(plot.xMax - plot.xMin, 4000.0);
}

TEST_F(TimeDomainView, TheIrOffsetRaisesTheStartOfTheNormalWindowOnly) {
  // This library state outlives the block below, so the pre-delay is saved and put back at the
  // end. The checks in between are non-fatal, which lets the restoring line run even when one
  // fails.
  CalState& library = *cal_main_state();
  const int32_t preDelay = library.ir_offset;
  library.ir_offset = 4800;  // 100 ms at 48 kHz
  // With the origin at -100 ms, a start of -150 is raised to -100, while -20 already lies inside
  // and stays.
  for (const auto& [start, raised] : {std::pair{-150.0f, -100.0f}, std::pair{-20.0f, -20.0f}}) {
    TimeDomainSettings block = programState().live.time_domain;
    block.ir_start_ms = start;
    block.ir_lio_start_ms = -500.0f;
    internals(*delegate).workingState.time_domain = block;
    delegate->setTimeDomainSettings(block);
    EXPECT_EQ(programState().live.ir_origin_ms, -100);
    EXPECT_EQ(programState().live.time_domain.ir_start_ms, raised);
    EXPECT_EQ(internals(*delegate).workingState.time_domain.ir_start_ms, raised);
    // The long window's start stays at -500 although it lies before the origin.
    EXPECT_EQ(programState().live.time_domain.ir_lio_start_ms, -500.0f);
  }
  library.ir_offset = preDelay;
}

// Unprocessed and unfiltered, each loudspeaker's largest peak is its direct
// sound: at its delay from the room's reference path, with its polarity.
TEST_F(TimeDomainView, PeaksLieAtTheRoomsDelaysWithTheirPolarity) {
  programState().live.dsp.apply_trim = programState().live.dsp.apply_eq = 0;
  settings().ir_filter = 0;
  settings().mic = 0;
  settings().ir_start_ms = -5.0f;
  settings().ir_stop_ms = 30.0f;  // 1680 samples: not thinned
  GraphDisplay& plot = refreshed().plot();
  ASSERT_EQ(plot.curves.size(), size_t{fixture::kLoudspeakers});
  const sim::SceneTruth& truth = fixture::responses().truth;
  // Returns the index of the largest magnitude, so the caller can still read the sign there; of
  // equal peaks the earliest wins.
  auto peakOf = [](const GraphCurve& curve) {
    int peak = 0;
    for (int i = 1; i < curve.count; ++i)
      if (std::fabs(curve.y[i]) > std::fabs(curve.y[peak])) peak = i;
    return peak;
  };
  const GraphCurve& reference = *plot.curves[0];
  const float referenceMs = reference.x[peakOf(reference)];
  // The other curves' signs are compared directly with the relative polarity, which works only if
  // the reference peak is positive.
  EXPECT_GT(reference.y[peakOf(reference)], 0.0f);
  // The subwoofer's low pass delays and widens its peak: its direct sound
  // is checked in the frequency domain.
  for (int s = 1; s < fixture::kLoudspeakers; ++s) {
    if (s == fixture::kSubwoofer) continue;
    SCOPED_TRACE(testing::Message() << "loudspeaker " << s);
    const GraphCurve& curve = *plot.curves[static_cast<size_t>(s)];
    const int peak = peakOf(curve);
    const sim::PathTruth path = truth.relative(0, s, 0, 0);
    // Subtracting the reference time cancels any shift common to all curves. The tolerance is one
    // sample, about 0.021 ms at 48 kHz, hence the need for an unthinned window.
    EXPECT_NEAR(curve.x[peak] - referenceMs, path.delay_ms, 1000.0 / fixture::kSampleRate);
    EXPECT_EQ(curve.y[peak] < 0.0f, path.inverted);
  }
}

}  // namespace
