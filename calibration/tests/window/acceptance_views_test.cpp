// A new user's first run of VOQ Calibration without hardware: after the
// measurement, the Tuning page's six analysis views, reached through their
// tabs and worked through their controls, each checked against the
// simulated room; then the ranges, smoothing and legend below the plot and
// the graph image.

#include <algorithm>
#include <cmath>

#include "CalibrateComponent.h"
#include "GraphDisplay.h"
#include "first_run_fixture.h"
#include "registered_page.h"
#include "view_curves.h"

namespace {

using first_run::findWidget;
using first_run::FirstRun;
using viewtest::levelAt;

// The room model's cubic term: a third harmonic well above the noise floor.
constexpr float kCubicDistortion = 2.0f;

class FirstRunViews : public FirstRun {
 protected:
  CalibrateComponent& tuningPage() {
    return registeredPageIn<CalibrateComponent>(window().getDelegate().calibrateComponent);
  }
  DisplayComponent& views() { return *tuningPage().display; }
  juce::Component& view(AnalysisView::Tab tab) { return views().view(tab).component(); }
  GraphDisplay& plot() { return *views().currentGraph(); }
  std::vector<std::string> names() { return viewtest::curveNames(plot()); }
  const ProjectState& live() { return programState().live; }

  void screenshotOf(const juce::String& viewName) {
    screenshot("3-" + viewName.toLowerCase().replace(" ", "-").toStdString());
  }
  template <typename Widget>
  Widget& widget(juce::Component& root, const juce::String& id) {
    auto* found = findWidget<Widget>(root, id);
    if (found == nullptr) throw std::runtime_error("no control " + id.toStdString());
    return *found;
  }
  void choose(juce::ComboBox& box, const juce::String& item) {
    EXPECT_TRUE(input.chooseComboItem(box, item)) << box.getComponentID() << ": " << item;
  }
  void tick(juce::ToggleButton& toggle) {
    if (!toggle.getToggleState()) input.click(toggle);
    EXPECT_TRUE(toggle.getToggleState()) << toggle.getButtonText();
  }
  // Types a number into an editable label as a user does.
  void typeInto(juce::Label& label, const juce::String& text) {
    EXPECT_TRUE(input.typeInto(label, text)) << label.getName() << ": " << text;
  }

  // The scene's loudspeaker that the measurement's loudspeaker j is.
  int sceneLoudspeaker(int j) {
    const auto& outputs = simulation().scene().outputs;
    const auto at = std::find(outputs.begin(), outputs.end(), live().measurement.chmap_spk[j]);
    return at == outputs.end() ? -1 : static_cast<int>(at - outputs.begin());
  }
  int loudspeakerNamed(const char* name) {
    for (int j = 0; j < live().measurement.nchan_spk; ++j)
      if (std::strcmp(live().measurement.names_spk[j], name) == 0) return j;
    return -1;
  }
  const GraphCurve* curveNamed(const std::string& name) {
    for (const GraphCurve* curve : plot().curves)
      if (curve->name.toStdString() == name) return curve;
    ADD_FAILURE() << "no curve " << name;
    return nullptr;
  }
  bool hasCurve(const std::string& name) {
    const auto all = names();
    return std::find(all.begin(), all.end(), name) != all.end();
  }

 public:
  // The steps, in the order a user takes them.
  void overview();
  void detail();
  void timeDomain();
  void decay();
  void clarity();
  void distortion();
  void rangesSmoothingAndLegend();
  void saveGraph();
};

// One curve per loudspeaker, "Sum" and the mean, once the user ticks them.
void FirstRunViews::overview() {
  clickTab(views(), "Overview");
  juce::Component& page = view(AnalysisView::overview);
  tick(widget<juce::ToggleButton>(page, "speaker mean toggle button"));
  tick(widget<juce::ToggleButton>(page, "phantom center toggle button"));
  screenshotOf("Overview");
  const auto& m = live().measurement;
  for (int j = 0; j < m.nchan_spk; ++j) EXPECT_TRUE(hasCurve(m.names_spk[j])) << m.names_spk[j];
  EXPECT_TRUE(hasCurve("Sum"));
  EXPECT_TRUE(hasCurve("Power Mean"));
  const auto all = names();
  EXPECT_EQ(std::count_if(all.begin(), all.end(),
                          [](const std::string& name) { return name.rfind("EQ ", 0) != 0; }),
            m.nchan_spk + 2)
      << ::testing::PrintToString(all);
}

// The three positions and their power mean, once the user ticks them all.
void FirstRunViews::detail() {
  clickTab(views(), "Detail");
  juce::Component& page = view(AnalysisView::detail);
  auto& positions = widget<MultiselectComboBox>(page, "mic combo box (multiselect)");
  const auto& m = live().measurement;
  for (int d = 0; d < m.nchan_mic; ++d)
    if (!positions.isItemTicked(d + 1)) {
      EXPECT_TRUE(input.choosePopupItem(positions, positions.createPopupMenu(), m.names_mic[d]));
    }
  screenshotOf("Detail");
  EXPECT_EQ(names(), (std::vector<std::string>{"EQ", m.names_mic[0], m.names_mic[1], m.names_mic[2],
                                               "Mic Power Mean"}));
}

// Unfiltered, in a window short enough to show every sample, each
// loudspeaker's largest peak lies at its delay against FL's, negative for
// the loudspeaker wired with the wrong polarity.
void FirstRunViews::timeDomain() {
  clickTab(views(), "Time Domain");
  juce::Component& page = view(AnalysisView::timeDomain);
  choose(widget<juce::ComboBox>(page, "mic combo box"), live().measurement.names_mic[0]);
  choose(widget<juce::ComboBox>(page, "filter combo box"), "Filter Off");
  DoubleSlider& window = *tuningPage().timeDomainWindow;
  typeInto(*window.maxLabel, "40");
  typeInto(*window.minLabel, "-5");
  EXPECT_EQ(live().time_domain.ir_stop_ms, 40.0f);
  screenshotOf("Time Domain");

  const auto& m = live().measurement;
  const sim::SceneTruth& truth = simulation().scene().truth;
  const int fl = loudspeakerNamed("FL");
  ASSERT_GE(fl, 0);
  auto peakOf = [](const GraphCurve& curve) {
    int peak = 0;
    for (int i = 1; i < curve.count; ++i)
      if (std::fabs(curve.y[i]) > std::fabs(curve.y[peak])) peak = i;
    return peak;
  };
  const GraphCurve* reference = curveNamed("FL");
  ASSERT_NE(reference, nullptr);
  const float referenceMs = reference->x[peakOf(*reference)];
  int inverted = 0;
  for (int j = 0; j < m.nchan_spk; ++j) {
    if ((m.subs >> j) & 1u) continue;  // low-passed: its peak is late and wide
    SCOPED_TRACE(m.names_spk[j]);
    const GraphCurve* curve = curveNamed(m.names_spk[j]);
    ASSERT_NE(curve, nullptr);
    const int peak = peakOf(*curve);
    const sim::PathTruth path = truth.relative(0, sceneLoudspeaker(j), 0, sceneLoudspeaker(fl));
    EXPECT_NEAR(curve->x[peak] - referenceMs, path.delay_ms, 1000.0 / m.sfreq_Hz + 1e-3);
    EXPECT_EQ(curve->y[peak] < 0.0f, truth.paths[0][static_cast<size_t>(sceneLoudspeaker(j))].inverted);
    inverted += curve->y[peak] < 0.0f;
  }
  EXPECT_EQ(inverted, 1);
}

// Over the mean of the positions, the late slices 50 ms apart differ by
// 3000 / RT60 dB in each band of the room's tail above 90 Hz. (Later ones
// reach the noise floor above 4 kHz.)
void FirstRunViews::decay() {
  clickTab(views(), "Decay");
  juce::Component& page = view(AnalysisView::decay);
  choose(widget<juce::ComboBox>(page, "spk combo box"), "FC");
  choose(widget<juce::ComboBox>(page, "mic combo box"), "Mean");
  choose(widget<juce::ComboBox>(page, "range"), "300 ms");
  for (const char* id : {"show eq toggle button", "normalize toggle button"}) {
    auto& toggle = widget<juce::ToggleButton>(page, id);
    if (toggle.getToggleState()) input.click(toggle);
  }
  EXPECT_EQ(live().waterfall.normalize, 0);
  screenshotOf("Decay");

  // The slices end with the impulse response's window.
  const juce::String end = " - " + juce::String(juce::roundToInt(live().main.ir_stop_ms)) + " ms";
  const GraphCurve* at50 = curveNamed(("50" + end).toStdString());
  const GraphCurve* at100 = curveNamed(("100" + end).toStdString());
  ASSERT_TRUE(at50 && at100);
  const sim::SceneTruth& truth = simulation().scene().truth;
  for (int band = 1; band < sim::kRoomBands; ++band) {
    const double lowHz = sim::kRoomBandEdgesHz[static_cast<size_t>(band - 1)];
    const double highHz =
        band + 1 < sim::kRoomBands ? sim::kRoomBandEdgesHz[static_cast<size_t>(band)] : 16000.0;
    double measured = 0.0;
    int n = 0;
    for (int i = 0; i < at50->count; ++i) {
      const double hz = 1000.0 * at50->x[i];
      if (hz < lowHz * 1.25 || hz > highHz / 1.25) continue;
      measured += at50->y[i] - at100->y[i];
      ++n;
    }
    ASSERT_GT(n, 5) << band;
    EXPECT_NEAR(measured / n, 3000.0 / truth.rt60_ms[static_cast<size_t>(band)], 1.5) << "band " << band;
  }
}

// "Optimize" fits the band's reverberation to the room; the fitted values
// reach the box with the next send, here when the user goes on to the next
// band (reverberation gain and time at their sub-indices of the clarity
// address, as the box stores them).
void FirstRunViews::clarity() {
  clickTab(views(), "Clarity");
  juce::Component& page = view(AnalysisView::clarity);
  const DspParams before = live().dsp;
  const int band = live().clarity.band;
  input.click(widget<juce::TextButton>(page, "optimize button"));
  screenshotOf("Clarity");
  const DspParams fitted = live().dsp;
  EXPECT_TRUE(fitted.r_gain_dB[band] != before.r_gain_dB[band] ||
              fitted.r_rt60_ms[band] != before.r_rt60_ms[band]);

  auto& bands = widget<juce::ComboBox>(page, "band combo box");
  choose(bands, bands.getItemText((band + 1) % bands.getNumItems()));
  EXPECT_NE(live().clarity.band, band);
  auto onBox = [&](int subIndex) {
    const auto bytes = simulation().box().value(2, 19, {static_cast<uint8_t>(subIndex)});
    return bytes.empty() ? -1000 : static_cast<int>(static_cast<int8_t>(bytes.back()));
  };
  auto asSent = [](double value) { return static_cast<int>(static_cast<int8_t>(std::lround(value))); };
  EXPECT_EQ(onBox(5 + band), asSent(fitted.r_gain_dB[band] * -10.0));
  EXPECT_EQ(onBox(9 + band), asSent(fitted.r_rt60_ms[band] * 0.02));
}

// The room's cubic distortion: the third harmonic well above the noise.
void FirstRunViews::distortion() {
  clickTab(views(), "Distortion");
  screenshotOf("Distortion");
  const GraphCurve* third = curveNamed("Harmonic Distortion 3");
  const GraphCurve* noise = curveNamed("Noise");
  ASSERT_TRUE(third && noise);
  for (double kHz : {0.3, 0.6, 1.0, 2.0, 4.0})
    EXPECT_GT(levelAt(*third, kHz), levelAt(*noise, kHz) + 10.0) << kHz << " kHz";
}

// The frequency range typed at the ends of its slider, the smoothing and the
// legend chosen below the plot.
void FirstRunViews::rangesSmoothingAndLegend() {
  clickTab(views(), "Overview");
  CalibrateComponent& page = tuningPage();
  typeInto(*page.freqRange->minLabel, "50");
  typeInto(*page.freqRange->maxLabel, "10");
  EXPECT_EQ(live().main.f_min_Hz, 50.0f);
  EXPECT_EQ(live().main.f_max_Hz, 10000.0f);
  // The axis ends at the plot points nearest to the range's ends.
  EXPECT_NEAR(plot().xMin, 0.05, 0.003);
  EXPECT_NEAR(plot().xMax, 10.0, 0.3);

  const GraphCurve* fl = curveNamed("FL");
  ASSERT_NE(fl, nullptr);
  const std::vector<float> third(fl->y, fl->y + fl->count);
  choose(*page.smoothingBox, "1 Oct");
  EXPECT_EQ(live().main.smoothing, 0);
  fl = curveNamed("FL");
  ASSERT_NE(fl, nullptr);
  EXPECT_NE(std::vector<float>(fl->y, fl->y + fl->count), third);

  choose(*page.legendBox, "Legend Up L");
  EXPECT_EQ(live().overview.legend, 9);
  EXPECT_EQ(plot().legendFlags, 9);
  screenshot("3-ranges-smoothing-legend");
}

// "Save Graph" writes the plot at four times its size.
void FirstRunViews::saveGraph() {
  const juce::File image(scratch.path("overview.png"));
  ui->answerChooser(image);
  input.click(*tuningPage().saveGraphButton);
  ASSERT_TRUE(image.existsAsFile());
  const juce::Image read = juce::ImageFileFormat::loadFrom(image);
  ASSERT_TRUE(read.isValid());
  EXPECT_EQ(read.getWidth(), 4 * plot().getWidth());
  EXPECT_EQ(read.getHeight(), 4 * plot().getHeight());
}

TEST_F(FirstRunViews, ShowsTheSimulatedRoomInEveryView) {
  start();
  simulation().room().setCubicDistortion(kCubicDistortion);
  measureThreePositions();
  if (HasFatalFailure()) return;
  clickTab(mainComponent(), "Tuning");
  if (HasFatalFailure()) return;

  for (auto step : {&FirstRunViews::overview, &FirstRunViews::detail, &FirstRunViews::timeDomain,
                    &FirstRunViews::decay, &FirstRunViews::clarity, &FirstRunViews::distortion,
                    &FirstRunViews::rangesSmoothingAndLegend, &FirstRunViews::saveGraph}) {
    (this->*step)();
    if (HasFatalFailure()) return;
  }
}

}  // namespace
