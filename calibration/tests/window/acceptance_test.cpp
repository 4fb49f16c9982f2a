// A new user's first run of VOQ Calibration without hardware: measuring,
// gains and delays, saving and opening again.

#include "first_run_fixture.h"

namespace {

using first_run::findWidget;
using first_run::FirstRun;
using first_run::sameValues;

TEST_F(FirstRun, MeasuresTheSimulatedRoomAndKeepsItsProject) {
  // 1. Start: connected to the simulated box, with the three tabs.
  start();
  ASSERT_NE(app->getSimulation(), nullptr);
  ASSERT_TRUE(programState().connected());
  EXPECT_EQ(window().getName(), "VOQ Calibration");
  EXPECT_EQ(mainComponent().getTabNames(), juce::StringArray({"Measurement", "Tuning", "Testing"}));
  screenshot("1-start");

  // 2. Measure: three named positions, a test sweep, the measurement.
  measureThreePositions();
  if (HasFatalFailure()) return;
  const auto& measured = programState().live.measurement;

  // Gains and delays for position 1 undo the room's relative delays and
  // levels at that position; subwoofers keep theirs.
  ui->expectAlert("Gain/Delay", "", "Continue");
  choose("Mixer", "Compute Gains & Delays");
  const auto& truth = simulation().scene().truth;
  const auto& outputs = simulation().scene().outputs;
  const DspParams& dsp = programState().live.dsp;
  int reference = -1;
  for (int j = 0; j < measured.nchan_spk; ++j) {
    const int output = measured.chmap_spk[j];
    const auto scene = std::find(outputs.begin(), outputs.end(), output) - outputs.begin();
    ASSERT_LT(scene, static_cast<long>(outputs.size())) << "loudspeaker " << j;
    if ((measured.subs >> j) & 1u) {
      EXPECT_EQ(dsp.delay_trim[j], 0.0f) << j;
      EXPECT_EQ(dsp.gain_trim[j], 0.0f) << j;
      continue;
    }
    if (reference < 0) {
      reference = static_cast<int>(scene);
      continue;
    }
    const auto relative = truth.relative(0, static_cast<int>(scene), 0, reference);
    const int referenceSpeaker =
        static_cast<int>(std::find(measured.chmap_spk, measured.chmap_spk + measured.nchan_spk,
                                   outputs[static_cast<size_t>(reference)]) -
                         measured.chmap_spk);
    EXPECT_NEAR(relative.delay_ms + dsp.delay_trim[j], dsp.delay_trim[referenceSpeaker], 0.05) << j;
    EXPECT_NEAR(relative.gain_db + dsp.gain_trim[j], dsp.gain_trim[referenceSpeaker], 0.5) << j;
  }
  EXPECT_GE(reference, 0);
  clickTab(mainComponent(), "Tuning");  // the mixer shows the trims
  screenshot("2-gains-delays");

  // 6. Save, quit and open again: the same mixer record comes back.
  const juce::File project(scratch.path("living-room.voqc"));
  const DspParams saved = programState().live.dsp;
  ui->answerChooser(project);
  input.press(window(), juce::KeyPress('s', juce::ModifierKeys::commandModifier, 0));
  ASSERT_TRUE(project.existsAsFile());
  EXPECT_TRUE(app->mayQuit());
  stop();

  start();
  ui->answerChooser(project);
  input.press(window(), juce::KeyPress('o', juce::ModifierKeys::commandModifier, 0));
  EXPECT_TRUE(sameValues(programState().live.dsp, saved));
  screenshot("6-reopened");
}

}  // namespace
