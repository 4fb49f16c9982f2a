// The Overview and Detail views on the fixture project, read through their
// plot's curve list, and against the truth of the room it was measured in.

#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "DetailComponent.h"
#include "OverviewComponent.h"
#include "project_rig.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"
#include "view_curves.h"

namespace {

using viewtest::levelAt;

class FrequencyViews : public ProjectRig {
 protected:
  void open(fixture::Variant variant = fixture::Variant::standard) {
    connectProgram();
    openFixture(variant);
    ProjectState& live = programState().live;
    live.overview.mic = live.measurement.nchan_mic;  // every included position
    live.overview.eq_show = 1;
    live.main.spk_select = 0;
    live.overview.mean = 1;
    live.overview.mean_type = 0;
    live.overview.phantom = 1;
    live.detail.mic_plot = 0x7;
    live.detail.mic_mean_plot = 1;
    live.detail.eq_plot = 1;
    live.overview.legend = live.detail.legend = 1 | 16;  // top right
  }
  void setBassManagement(bool on) { programState().live.dsp.apply_bm = on ? 1 : 0; }

  // The view refreshed from the live project, flagged as changed.
  template <typename View>
  View& refreshed(std::unique_ptr<View>& view) {
    internals(*delegate).workingState = programState().live;
    if (view == nullptr) view = std::make_unique<View>(*delegate);
    internals(*delegate).overviewDirty = internals(*delegate).detailDirty = true;
    view->refreshFromDelegate();
    return *view;
  }

  std::unique_ptr<OverviewComponent> overview;
  std::unique_ptr<DetailComponent> detail;
};

TEST_F(FrequencyViews, OverviewCurvesWithoutAndWithBassManagement) {
  open();
  OverviewComponent& view = refreshed(overview);
  EXPECT_EQ(viewtest::curveNames(view.plot()),
            (std::vector<std::string>{"EQ FL", "FL", "FR", "FC", "FC 2", "SUB", "Sum", "Power Mean"}));
  const std::vector<const GraphCurve*>& curves = view.plot().curves;
  ASSERT_EQ(curves.size(), 8u);
  EXPECT_EQ(curves[0]->type, 1);
  EXPECT_EQ(curves[0]->colour.getARGB(), 0x800000ffu);
  EXPECT_EQ(curves[0]->thickness, 6.0f);
  const juce::uint32 palette[] = {0xffffffff, 0xffff0000, 0xff00ff00, 0xff0000ff, 0xff00ffff, 0xffff00ff};
  for (int i = 1; i <= 6; ++i) {
    EXPECT_EQ(curves[static_cast<size_t>(i)]->type, 0) << i;
    EXPECT_EQ(curves[static_cast<size_t>(i)]->colour.getARGB(), palette[i - 1]) << i;
    EXPECT_EQ(curves[static_cast<size_t>(i)]->thickness, 2.0f) << i;
  }
  EXPECT_EQ(curves[7]->type, 3);
  EXPECT_EQ(curves[7]->colour.getARGB(), 0x80ffff00u);
  EXPECT_EQ(curves[7]->thickness, 8.0f);
  for (const GraphCurve* curve : curves) {
    ASSERT_GT(curve->count, 100);
    for (int i = 0; i < curve->count; ++i) ASSERT_TRUE(std::isfinite(curve->y[i])) << curve->name;
  }
  EXPECT_FALSE(testsupport::saveSnapshot(view, "calibration-overview").empty());

  // Under bass management the copy group is drawn once, at its source, and
  // the subwoofer not at all.
  setBassManagement(true);
  refreshed(overview);
  EXPECT_EQ(viewtest::curveNames(view.plot()),
            (std::vector<std::string>{"EQ FL", "FL", "FR", "FC", "Sum", "Power Mean"}));
  EXPECT_FALSE(testsupport::saveSnapshot(view, "calibration-overview-bass-management").empty());
}

TEST_F(FrequencyViews, SumSubOnlyWithTwoSubwoofersWithoutBassManagement) {
  open(fixture::Variant::twoSubwoofers);
  OverviewComponent& view = refreshed(overview);
  EXPECT_EQ(viewtest::curveNames(view.plot()),
            (std::vector<std::string>{"EQ FL", "FL", "FR", "FC", "FC 2", "SUB", "SUB 2", "Sum", "Sum SUB",
                                      "Power Mean"}));
  setBassManagement(true);
  refreshed(overview);
  EXPECT_EQ(viewtest::curveNames(view.plot()),
            (std::vector<std::string>{"EQ FL", "FL", "FR", "FC", "Sum", "Power Mean"}));
}

TEST_F(FrequencyViews, AnEmptyMeanListIsFlatAtItsStartValue) {
  open();
  ProjectState& live = programState().live;
  live.main.spk_include = uint64_t{1} << fixture::kSubwoofer;  // subwoofers join no mean
  live.overview.eq_show = 0;
  for (const auto& [type, level] : {std::pair{0, -200.0f}, std::pair{5, 200.0f}}) {
    live.overview.mean_type = type;
    OverviewComponent& view = refreshed(overview);
    ASSERT_EQ(viewtest::curveNames(view.plot()).back(), type == 0 ? "Power Mean" : "Minimum");
    const GraphCurve& mean = *view.plot().curves.back();
    for (int i = 0; i < mean.count; ++i) ASSERT_NEAR(mean.y[i], level, 1e-3) << i;
  }
}

TEST_F(FrequencyViews, AmplitudeSumNamesTheSumWithItsCorrelation) {
  open();
  programState().live.overview.mean_type = 3;
  const std::vector<std::string> names = viewtest::curveNames(refreshed(overview).plot());
  ASSERT_EQ(names.size(), 8u);
  EXPECT_EQ(names[6].rfind("Sum, Corr = ", 0), 0u) << names[6];
  EXPECT_EQ(names[6].size(), std::string("Sum, Corr = 0.00").size()) << names[6];
  EXPECT_EQ(names[7], "Amplitude Sum");
}

TEST_F(FrequencyViews, TheOverlayMarksCellsAndLiftsTheHandlesByItsOffset) {
  open();
  ProjectState& live = programState().live;
  EqCell* cells = live.dsp.eq_cells[0];
  cells[0] = EqCell{5, 1000.0f, 6.0f, 2.0f};   // bell: a marker
  cells[1] = EqCell{9, 200.0f, -3.0f, 0.7f};   // two-section shelf: one marker for its first section
  cells[2] = EqCell{10, 200.0f, -3.0f, 0.7f};  // its second section: none
  live.overview.mean = 0;
  live.overview.phantom = 0;
  OverviewComponent& view = refreshed(overview);
  const std::vector<const GraphCurve*>& curves = view.plot().curves;
  ASSERT_GE(curves.size(), 2u);
  ASSERT_EQ(curves[0]->type, 2);
  ASSERT_EQ(curves[0]->count, 2);
  EXPECT_FLOAT_EQ(curves[0]->x[0], 1.0f);
  EXPECT_FLOAT_EQ(curves[0]->x[1], 0.2f);
  EXPECT_EQ(curves[0]->colour.getARGB(), 0x80ffffffu);
  EXPECT_EQ(curves[1]->type, 1);
  EXPECT_EQ(curves[1]->name, "EQ FL");

  // The overlay lies the offset above the equaliser's own gain, which the
  // display adds to the handles it draws.
  const float offset = delegate->viewLevelOffset(overviewEqView);
  GraphDisplay& plot = view.plot();
  const juce::Point<int> centre = plot.plotArea().getCentre();
  plot.mouseMove(widgettest::mouseAt(plot, centre.toFloat(), centre.toFloat()));
  EXPECT_NEAR(plot.mouseLevel, plot.mouseY - offset, 0.051);
  const float top = live.main.max_dB, range = live.main.range_dB;
  // The peak power gain (about 4 for +6 dB) is compared as a level with 4.
  const float peak = std::pow(10.0f, 6.0f / 10.0f);
  EXPECT_NEAR(offset, std::max(top - std::max(4.0f, peak) - 0.1f * range, top - 0.5f * range), 0.05);
  EXPECT_NEAR(levelAt(*curves[1], 1.0), 6.0 + offset, 0.3);
  EXPECT_NEAR(levelAt(*curves[1], 10.0), offset, 0.3);
}

TEST_F(FrequencyViews, VerificationCurvesFollowTheAdjustOffset) {
  open();
  CALProgramState& state = programState();
  const int points = std::min(cal_main_state()->axis.count, static_cast<int32_t>(CAL_AXIS_MAX_POINTS));
  for (int i = 0; i < fixture::kLoudspeakers; ++i) {
    std::fill(state.verificationFreqCurves[i], state.verificationFreqCurves[i] + points, -1.0f - i);
    state.verificationPointCount[i] = points;
  }
  internals(*delegate).verificationCurveCount = fixture::kLoudspeakers;
  internals(*delegate).showVerification = true;
  internals(*delegate).verificationBassManaged = true;
  for (float adjust : {0.0f, 10.0f}) {
    internals(*delegate).verificationOffsetDb = adjust;
    internals(*delegate).workingState = state.live;
    if (overview == nullptr) overview = std::make_unique<OverviewComponent>(*delegate);
    overview->refreshFromDelegate();  // no overview flag needed
    GraphDisplay& plot = overview->plot();
    // The subwoofer's verification curve is left out under bass management.
    EXPECT_EQ(viewtest::curveNames(plot), (std::vector<std::string>{"FL", "FR", "FC", "FC 2"}));
    EXPECT_EQ(plot.yMax, std::ceil(state.live.main.max_dB - adjust));
    EXPECT_EQ(plot.curves[2]->y[0], -3.0f);
  }
}

TEST_F(FrequencyViews, DetailDrawsEachTickedPositionAndTheirPowerMean) {
  open();
  DetailComponent& view = refreshed(detail);
  EXPECT_EQ(viewtest::curveNames(view.plot()),
            (std::vector<std::string>{"EQ", "S", "SL", "SR", "Mic Power Mean"}));
  const std::vector<const GraphCurve*>& curves = view.plot().curves;
  ASSERT_EQ(curves.size(), 5u);
  const juce::uint32 palette[] = {0xffffffff, 0xffff0000, 0xff00ff00};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(curves[static_cast<size_t>(i + 1)]->colour.getARGB(), palette[i]);

  const GraphCurve& mean = *curves[4];
  EXPECT_EQ(mean.type, 3);
  for (int i = 0; i < mean.count; ++i) {
    double power = 0.0;
    for (int d = 1; d <= 3; ++d) power += std::pow(10.0, curves[static_cast<size_t>(d)]->y[i] / 10.0);
    ASSERT_NEAR(mean.y[i], 10.0 * std::log10(power / 3.0), 0.01) << i;
  }
  EXPECT_FALSE(testsupport::saveSnapshot(view, "calibration-detail").empty());

  // A small loudspeaker under bass management is drawn through its
  // crossover's high-pass: here a fourth-order Linkwitz-Riley at 200 Hz,
  // |H(f)| = r^4 / (1 + r^4) with r = f / 200 Hz (the bilinear warping is
  // below 0.01 dB there at 48 kHz). Each position and their power mean move
  // by that against the full-range curves (within the window's and the
  // smoothing's blur of the steep flank).
  ProjectState& project = programState().live;
  project.main.smoothing = 5;  // 1/100 octave: the filter's slope survives
  refreshed(detail);
  std::vector<std::vector<float>> fullRange;
  for (size_t d = 1; d <= 4; ++d) fullRange.emplace_back(curves[d]->y, curves[d]->y + curves[d]->count);
  project.dsp.spk_size[0] = 1;  // FL small, on crossover 1
  project.dsp.cross_over_1 = DspCrossover{5, 200.0f, 0, 0, 0, 0};
  setBassManagement(true);
  refreshed(detail);
  ASSERT_EQ(view.plot().curves.size(), 5u);
  for (size_t d = 1; d <= 4; ++d) {
    const GraphCurve& crossed = *view.plot().curves[d];
    SCOPED_TRACE(crossed.name.toStdString());
    ASSERT_EQ(static_cast<size_t>(crossed.count), fullRange[d - 1].size());
    int checked = 0;
    for (int i = 0; i < crossed.count; ++i) {
      const double f_Hz = crossed.x[i] * 1000.0;
      if (f_Hz < 150.0 || f_Hz > 5000.0) continue;
      const double r4 = std::pow(f_Hz / 200.0, 4.0);
      ASSERT_NEAR(crossed.y[i] - fullRange[d - 1][static_cast<size_t>(i)], 20.0 * std::log10(r4 / (1.0 + r4)),
                  0.75)
          << f_Hz << " Hz";
      ++checked;
    }
    EXPECT_GT(checked, 100);
  }
  EXPECT_FALSE(testsupport::saveSnapshot(view, "calibration-detail-bass-management").empty());

  // Nothing to draw: the previous plot stays.
  project.detail.mic_plot = 0;
  project.detail.mic_mean_plot = 0;
  project.detail.eq_plot = 0;
  refreshed(detail);
  EXPECT_EQ(viewtest::curveNames(view.plot()),
            (std::vector<std::string>{"EQ", "S", "SL", "SR", "Mic Power Mean"}));
}

// In the anechoic room each loudspeaker's response is its direct sound: flat
// at its gain, the subwoofer's low-passed at the room's corner.
TEST_F(FrequencyViews, OverviewCurvesAreTheRoomsDirectSound) {
  open(fixture::Variant::anechoic);
  ProjectState& live = programState().live;
  live.overview.mic = 0;
  live.overview.eq_show = live.overview.mean = live.overview.phantom = 0;
  live.dsp.apply_trim = live.dsp.apply_eq = 0;
  live.main.smoothing = 2;
  OverviewComponent& view = refreshed(overview);
  const std::vector<const GraphCurve*>& curves = view.plot().curves;
  ASSERT_EQ(curves.size(), size_t{fixture::kLoudspeakers});
  const sim::SceneTruth& truth = fixture::responses(fixture::Variant::anechoic).truth;
  // Levels are the library's, relative to FL's: the known gains against FL's.
  const double reference = levelAt(*curves[0], 1.0);
  for (int s = 0; s < fixture::kLoudspeakers; ++s) {
    if (s == fixture::kSubwoofer) continue;
    SCOPED_TRACE(testing::Message() << "loudspeaker " << s);
    const GraphCurve& curve = *curves[static_cast<size_t>(s)];
    const double expected = reference + truth.relative(0, s, 0, 0).gain_db;
    for (int i = 0; i < curve.count; ++i) {
      if (curve.x[i] < 0.2f || curve.x[i] > 10.0f) continue;
      ASSERT_NEAR(curve.y[i], expected, 0.5) << curve.x[i];
    }
  }

  // A fourth-order Linkwitz-Riley low pass is at half power where
  // (1 + (f/fc)^4)^2 = 2.
  const GraphCurve& sub = *curves[fixture::kSubwoofer];
  const double passband = reference + truth.relative(0, fixture::kSubwoofer, 0, 0).gain_db;
  EXPECT_NEAR(levelAt(sub, 0.03), passband, 0.5);
  const double cornerHz = fixture::scene(fixture::Variant::anechoic).subwoofer_lowpass_hz;
  const double halfPowerHz = cornerHz * std::pow(std::sqrt(2.0) - 1.0, 0.25);
  double crossingHz = 0.0;
  for (int i = 1; i < sub.count && crossingHz == 0.0; ++i) {
    const double a = sub.y[i - 1] - (passband - 3.0), b = sub.y[i] - (passband - 3.0);
    if (a >= 0.0 && b < 0.0)
      crossingHz = 1000.0 * sub.x[i - 1] * std::pow(sub.x[i] / sub.x[i - 1], a / (a - b));
  }
  EXPECT_NEAR(std::log2(crossingHz / halfPowerHz), 0.0, 1.0 / 6.0) << crossingHz << " Hz";
}

}  // namespace
