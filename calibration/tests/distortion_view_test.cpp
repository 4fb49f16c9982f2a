// The Distortion view on the fixture project, read through its plot's
// curve list, and against the room model's cubic distortion.

#include <cmath>
#include <limits>

#include "CALDelegateInternals.h"
#include "DistortionComponent.h"
#include "project_rig.h"
#include "testsupport/gui.h"
#include "testsupport/widgets.h"
#include "view_curves.h"
#include "wav.h"

namespace {

using viewtest::levelAt;

// Tests of the Distortion view that open a fixture project, edit the live distortion settings,
// refresh the view and then read the plot's curves by name, order, colour or level. The live
// settings are the state the tests and the view share, and an edit is drawn only once refreshed()
// has copied it into the delegate's working state. open() has to come first, because it creates
// the view the other helpers dereference.
class DistortionView : public ProjectRig {
 protected:
  void open(fixture::Variant variant = fixture::Variant::standard) {
    connectProgram();
    openFixture(variant);
    // Set after the project is opened, so that the tests start from these values whatever the
    // project holds: position 0, loudspeaker 0, a window of 0 to 6 ms and a scale of -6 dB.
    programState().live.distortion =
        DistortionSettings{0, 0, 0.0f, 6.0f, -6.0f, 20.0f, 24000.0f, 2.0f, 80.0f, 0, 2, 0, 1 | 16};
    view = std::make_unique<DistortionComponent>(*delegate);
  }
  DistortionSettings& settings() { return programState().live.distortion; }
  DistortionComponent& refreshed() {
    internals(*delegate).workingState = programState().live;
    // Writing through settings() is a plain assignment that marks nothing, so the flag is raised
    // by hand before the refresh.
    internals(*delegate).distortionDirty = true;
    view->refreshFromDelegate();
    return *view;
  }
  std::vector<std::string> names() const { return viewtest::curveNames(view->plot()); }
  // An unknown name fails the test without ending it, and the first curve stands in so that the
  // caller still has a valid reference. That needs a plot with at least one curve.
  const GraphCurve& curveNamed(const std::string& name) const {
    for (const GraphCurve* curve : view->plot().curves)
      if (curve->name.toStdString() == name) return *curve;
    ADD_FAILURE() << "no curve " << name;
    return *view->plot().curves.front();
  }

  std::unique_ptr<DistortionComponent> view;
};

std::vector<std::string> harmonicNames(int n) {
  std::vector<std::string> result;
  // Counts from 1, so n = 2 gives entries 1 and 2 of the table and leaves out entry 0.
  for (int j = 1; j <= n; ++j) result.push_back(kDistortionCurveNames[j]);
  return result;
}

TEST_F(DistortionView, CurveSetsByTypeAndHarmonicCount) {
  open();
  juce::StringArray captions;
  for (juce::Component* child : view->getChildren())
    if (auto* label = dynamic_cast<juce::Label*>(child)) captions.add(label->getText());
  EXPECT_TRUE(captions.contains("Number of harmonics")) << captions.joinIntoString("|");
  for (int n : {1, 2, 6}) {
    for (int type = 0; type < DISTORTION_TYPES; ++type) {
      SCOPED_TRACE(testing::Message() << "type " << type << ", " << n << " harmonics");
      settings().type = type;
      settings().n_harmonics = n;
      refreshed();
      std::vector<std::string> expected;
      if (type == 0) expected = {"Fundamental", "Impulse Response of Fundamental 0.0 - 6.0 ms"};
      for (const std::string& name : harmonicNames(n)) expected.push_back(name);
      if (n >= 2 && type != 3) expected.push_back("Total Harmonic Distortion (THD)");
      if (type <= 1) expected.push_back("Noise");
      if (type >= 3) expected.push_back("Audibility Threshold");
      EXPECT_EQ(names(), expected);
      // Checks the list above by a second count, written for n >= 2. Type 0 with six harmonics has
      // 6 + 4 = 10 curves; with one harmonic the total distortion drops out, giving 1 + 4 - 1 = 4.
      // Type 3 has no total to lose, so nothing is taken off there.
      const int counts[] = {n + 4, n + 2, n + 1, n + 1, n + 2};
      EXPECT_EQ(static_cast<int>(names().size()), counts[type] - (n < 2 && type != 3 ? 1 : 0));
    }
  }
}

TEST_F(DistortionView, ColoursAndTheThreshold) {
  open();
  view->setSize(600, 500);
  settings().n_harmonics = 6;
  refreshed();
  const std::vector<const GraphCurve*>& curves = view->plot().curves;
  ASSERT_EQ(curves.size(), 10u);
  // The fundamental, its impulse response and the six harmonics take palette colours 0 to 7 in
  // list order. The total distortion and the noise follow at 8 and 9 with half-transparent colours
  // of their own.
  for (int k = 0; k < 8; ++k)
    EXPECT_EQ(curves[static_cast<size_t>(k)]->colour.getARGB(), paletteColour(k)) << k;
  EXPECT_EQ(curves[8]->colour.getARGB(), 0x80ffff00u);
  EXPECT_EQ(curves[8]->thickness, 8.0f);
  EXPECT_EQ(curves[9]->colour.getARGB(), 0x80ff4500u);
  EXPECT_EQ(curves[9]->thickness, 8.0f);
  EXPECT_EQ(view->plot().yLabel, "gain [dB]");
  EXPECT_FALSE(testsupport::saveSnapshot(*view, "calibration-distortion").empty());

  settings().type = 4;
  refreshed();
  EXPECT_EQ(curves[0]->colour.getARGB(), 0xffffffffu);  // the harmonics start the palette again
  const GraphCurve& threshold = *curves.back();
  EXPECT_EQ(threshold.name, "Audibility Threshold");
  EXPECT_EQ(threshold.colour.getARGB(), 0x800000ffu);
  EXPECT_EQ(threshold.thickness, 6.0f);
  // Keeps the loop below from passing on an empty or nearly empty curve.
  ASSERT_GT(threshold.count, 100);
  for (int i = 0; i < threshold.count; ++i) ASSERT_EQ(threshold.y[i], 0.0f);
  EXPECT_FALSE(testsupport::saveSnapshot(*view, "calibration-distortion-perceptual").empty());
}

TEST_F(DistortionView, ValuesFromTheFileAreBounded) {
  open();
  // More than the view draws: the count is held to six, so type 0 shows 6 + 4 = 10 curves.
  settings().n_harmonics = 9;
  refreshed();
  EXPECT_EQ(names().size(), 10u);  // six harmonics
  const std::vector<std::string> shown = names();
  // Each case breaks one rule: a loudspeaker below zero, a position past the end, a window of no
  // length. The tuple names the loudspeaker first, while DistortionSettings takes the position
  // first.
  for (const auto& [spk, mic, start, stop] :
       {std::tuple{-1, 0, 0.0f, 6.0f}, std::tuple{0, 64, 0.0f, 6.0f}, std::tuple{0, 0, 6.0f, 6.0f}}) {
    SCOPED_TRACE(testing::Message() << "loudspeaker " << spk << ", position " << mic << ", " << start << " - "
                                    << stop << " ms");
    // Replaces the whole record, including the harmonic count of 9, so a redraw would not bring
    // back the same ten curves.
    settings() = DistortionSettings{mic, spk, start, stop, -6.0f, 20.0f, 24000.0f, 2.0f, 80.0f, 0, 2, 0, 0};
    refreshed();
    EXPECT_EQ(names(), shown);  // nothing drawn: the plot stays
    // A refresh that draws nothing still clears the dirty flag.
    EXPECT_FALSE(delegate->analysisViewDirty(AnalysisTabs::distortion));
  }
}

TEST_F(DistortionView, TheScaleIsAppliedWhenItsDragEnds) {
  open();
  refreshed();
  auto* scale = dynamic_cast<juce::Slider*>(view->findChildWithID("amplitude scale slider"));
  ASSERT_NE(scale, nullptr);
  const juce::Point<float> from{20.0f, 12.0f}, to{100.0f, 12.0f};
  scale->mouseDown(widgettest::mouseAt(*scale, from, from));
  scale->mouseDrag(widgettest::mouseAt(*scale, to, from));
  // The slider has moved while the setting keeps its old value; only the release copies it over.
  EXPECT_NE(scale->getValue(), -6.0);
  EXPECT_EQ(settings().ds_y_range_dB, -6.0f);
  scale->mouseUp(widgettest::mouseAt(*scale, to, from));
  EXPECT_EQ(settings().ds_y_range_dB, static_cast<float>(scale->getValue()));
}

// The microphone's cubic term y + c y^3 turns a sine of amplitude A into a
// third harmonic of c A^3 / 4: at c A^2 / 4 against the fundamental, where
// A is the sweep's amplitude at the microphone (the anechoic recording's
// peak). Without it the harmonics stay near the noise floor.
TEST_F(DistortionView, TheThirdHarmonicIsTheRoomsCubicDistortion) {
  WavFormat format{};
  WavFile* recording = wav_open(fixture::folder(fixture::Variant::anechoic)
                                    .getChildFile(fixture::kMeasurementName)
                                    .getFullPathName()
                                    .toRawUTF8(),
                                0, &format);
  ASSERT_NE(recording, nullptr);
  std::vector<float> segment(fixture::kSegment);
  wav_read_float(recording, segment.data(), fixture::kSegment);  // position 0, loudspeaker 0
  wav_close(recording);
  double amplitude = 0.0;
  for (float v : segment) amplitude = std::max(amplitude, std::fabs(static_cast<double>(v)));
  // The level is relative to the fundamental, hence A squared and not A cubed. With c = 0.1 and A
  // = 0.5, for example, the ratio is 0.1 * 0.25 / 4 = 0.00625, about -44 dB.
  const double expected = 20.0 * std::log10(fixture::kCubicDistortion * amplitude * amplitude / 4.0);

  open(fixture::Variant::distorted);
  // Type 1 also draws the noise curve, which serves below as the reference for the harmonics.
  settings().type = 1;
  settings().n_harmonics = 3;
  refreshed();
  const GraphCurve& third = curveNamed("Harmonic Distortion 3");
  for (double kHz : {0.3, 0.6, 1.0, 2.0, 4.0, 6.0})
    EXPECT_NEAR(levelAt(third, kHz), expected, 3.0) << kHz << " kHz";
}

TEST_F(DistortionView, WithoutDistortionTheHarmonicsStayLow) {
  open(fixture::Variant::anechoic);
  settings().type = 1;
  settings().n_harmonics = 3;
  refreshed();
  for (double kHz : {0.3, 0.6, 1.0, 2.0, 4.0, 6.0}) {
    const double noise = levelAt(curveNamed("Noise"), kHz);
    for (const char* harmonic : {"Harmonic Distortion 2", "Harmonic Distortion 3"})
      EXPECT_NEAR(levelAt(curveNamed(harmonic), kHz), noise, 10.0) << harmonic << " at " << kHz << " kHz";
  }
}

// Selections beyond any list select nothing: their item ids would overflow
// an int.
TEST_F(DistortionView, SelectionsBeyondTheListsSelectNothing) {
  open();
  settings().mic = std::numeric_limits<int32_t>::max();
  settings().spk = std::numeric_limits<int32_t>::max();
  settings().type = std::numeric_limits<int32_t>::max();
  refreshed();
  for (const char* id : {"mic combo box", "spk combo box", "distortion combo box"}) {
    auto* box = dynamic_cast<juce::ComboBox*>(view->findChildWithID(id));
    ASSERT_NE(box, nullptr) << id;
    // A JUCE combo box reports id 0 when no item is selected.
    EXPECT_EQ(box->getSelectedId(), 0) << id;
  }
}

}  // namespace
