// A user's whole session against the simulated VOQ08A, sound card and room:
// start connected, test sweep, measure at three positions, compute gains and
// delays, save, quit, start again and open the project. The trims that come
// back are the saved ones and cancel the room's relative delays and levels of
// a room whose responses the test sets, and the tab and mixer pane the
// project recorded come back with it. (first_run_fixture.h runs the same
// session through mouse and keys in the room --simulate builds.)

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALGuiState.h"
#include "CalibrateLayoutComponent.h"
#include "MeasurementComponent.h"
#include "calibration_fixture.h"
#include "registered_page.h"
#include "sim/room.h"

namespace {

constexpr int kPositions = 3;
constexpr int kOutputs = 8;
constexpr double kSampleRateHz = 48000.0;

// The room's truth: when the sound of each output arrives at each position
// and how loud it is.
double arrivalMs(int position, int output) { return 6.0 + 0.4 * position + 0.5 * output; }
double levelDb(int position, int output) { return -12.0 - 0.5 * position - 1.0 * output; }

sim::Room::Settings threePositions() {
  sim::Room::Settings settings;
  settings.positions = kPositions;
  return settings;
}

class EndToEnd : public CalibrationApp {
 protected:
  EndToEnd() : CalibrationApp(threePositions()) {
    for (int d = 0; d < kPositions; ++d)
      for (int o = 0; o < kOutputs; ++o) {
        std::vector<float> taps;
        sim::addPath(taps, arrivalMs(d, o) * kSampleRateHz / 1000.0,
                     static_cast<float>(std::pow(10.0, levelDb(d, o) / 20.0)));
        room.setResponse(d, o, 0, taps);
      }
  }

  // The text of a label on the Measurement page that matches the pattern.
  juce::String measurementLabel(const juce::String& pattern) {
    for (juce::Component* child :
         registeredPageIn<MeasurementComponent>(delegate().measurementComponent).getChildren())
      if (auto* label = dynamic_cast<juce::Label*>(child);
          label && label->getText().matchesWildcard(pattern, false))
        return label->getText();
    return {};
  }

  // Answers the position prompts, moving the microphone to each in turn.
  void expectThreePositions() {
    const auto& names = programState().live.measurement.names_mic;
    for (int d = 0; d < kPositions; ++d)
      ui->expectAlert(
          "Measuring",
          "Get ready to measure microphone position: " + juce::String(d + 1) + " (" + names[d] + ")",
          "Continue", [this, d](juce::Component*) { room.setPosition(d); });
    ui->expectAlert("Measuring", "All measurements done.", "Continue");
  }
};

TEST_F(EndToEnd, MeasureComputeSaveQuitAndOpenAgain) {
  const juce::File project(scratch.path("living-room.voqc"));
  start();
  ASSERT_TRUE(programState().connected());

  auto& settings = internals(delegate()).workingState.measurement;
  settings.mic_pos_preset = 0;
  settings.nchan_mic = kPositions;
  delegate().setMeasurementSettings(settings);

  ASSERT_TRUE(invoke(CALDelegate::testSweepCommand));
  EXPECT_TRUE(measurementLabel("Peak: -*.? dBfs").isNotEmpty());

  expectThreePositions();
  ASSERT_TRUE(invoke(CALDelegate::measureCommand));
  ASSERT_FALSE(programState().measurementData.empty());

  ui->expectAlert("Gain/Delay", "", "Continue");  // the first position
  ASSERT_TRUE(invoke(CALDelegate::computeGainsDelaysCommand));
  const DspParams computed = programState().live.dsp;
  const MeasurementSettings measured = programState().live.measurement;

  mainComponent().setCurrentTabIndex(1);
  mainComponent().getTuningPage().setMinimised(true);
  ui->answerChooser(project);
  ASSERT_TRUE(invoke(CALDelegate::saveMeasurementCommand));
  EXPECT_TRUE(project.existsAsFile());
  EXPECT_TRUE(app->mayQuit());
  EXPECT_EQ(count("alert", "Do you want to save the changes you made?"), 0);
  stop();

  start();
  ui->answerChooser(project);
  ASSERT_TRUE(invoke(CALDelegate::openMeasurementCommand));
  const DspParams& reopened = programState().live.dsp;
  for (int j = 0; j < measured.nchan_spk; ++j) {
    EXPECT_FLOAT_EQ(reopened.gain_trim[j], computed.gain_trim[j]) << j;
    EXPECT_FLOAT_EQ(reopened.delay_trim[j], computed.delay_trim[j]) << j;
  }
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), 1);
  EXPECT_TRUE(mainComponent().getTuningPage().isMinimised());

  // At the first position every loudspeaker but the subwoofers is heard at
  // the same time and level once its trims are applied.
  int reference = -1;
  for (int j = 0; j < measured.nchan_spk; ++j) {
    if ((measured.subs >> j) & 1u) continue;
    const int output = measured.chmap_spk[j];
    if (reference < 0) {
      reference = j;
      continue;
    }
    const int refOutput = measured.chmap_spk[reference];
    EXPECT_NEAR(arrivalMs(0, output) + reopened.delay_trim[j],
                arrivalMs(0, refOutput) + reopened.delay_trim[reference], 0.1)
        << j;
    EXPECT_NEAR(levelDb(0, output) + reopened.gain_trim[j],
                levelDb(0, refOutput) + reopened.gain_trim[reference], 0.5)
        << j;
  }
  EXPECT_GE(reference, 0);
}

}  // namespace
