// The question when quitting: asked only when the project changed since it
// was last saved, opened or read from the box, and never for a locked one.

#include <gtest/gtest.h>

#include "CALDelegateInternals.h"
#include "calibration_fixture.h"

namespace {

constexpr const char* saveQuestion = "Do you want to save the changes you made?";
constexpr const char* saveMessage = "Your changes will be lost if you don't save them.";

class QuitQuestion : public CalibrationApp {
 protected:
  void SetUp() override {
    start();
    // As saved: the live project.
    programState().saved = programState().live;
  }
  bool mayQuit() { return app->mayQuit(); }
};

TEST_F(QuitQuestion, IsNotAskedWithoutChanges) {
  EXPECT_TRUE(mayQuit());
  EXPECT_TRUE(alertTitles().isEmpty());
}

TEST_F(QuitQuestion, IsNotAskedForALockedProject) {
  programState().live.dsp.gain_trim[0] = -3.0f;
  programState().measurementSerial = 7;
  programState().live.main.lock = 1;
  EXPECT_TRUE(mayQuit());
  EXPECT_TRUE(alertTitles().isEmpty());
}

TEST_F(QuitQuestion, AnswersDecideWhetherTheProgramQuits) {
  programState().live.dsp.gain_trim[0] = -3.0f;
  struct Case {
    const char* button;
    bool quits;
  };
  // Saving is cancelled in the chooser: the program stays.
  for (const Case& c : {Case{"Don't Save", true}, Case{"Cancel", false}}) {
    SCOPED_TRACE(c.button);
    ui->expectAlert(saveQuestion, saveMessage, c.button);
    EXPECT_EQ(mayQuit(), c.quits);
  }
}

TEST_F(QuitQuestion, SavingLetsTheProgramGoOnlyWhenTheProjectWasSaved) {
  programState().live.dsp.gain_trim[0] = -3.0f;
  // The chooser is cancelled.
  ui->expectAlert(saveQuestion, saveMessage, "Save");
  ui->answerChooser(std::nullopt);
  EXPECT_FALSE(mayQuit());
  // The files cannot be written: the save shows its alert and the program
  // stays with the changes.
  internals(delegate()).hasProjectFile = true;
  internals(delegate()).projectPath = juce::String(scratch.path("missing-folder/project.voqc"));
  ui->expectAlert(saveQuestion, saveMessage, "Save");
  ui->expectAlert("An error occured while saving the measurement.\n", "*", "OK");
  EXPECT_FALSE(mayQuit());
  // Saved.
  internals(delegate()).hasProjectFile = false;
  ui->expectAlert(saveQuestion, saveMessage, "Save");
  ui->answerChooser(juce::File(scratch.path("project.voqc")));
  EXPECT_TRUE(mayQuit());
  EXPECT_TRUE(juce::File(scratch.path("project.voqc")).existsAsFile());
}

TEST_F(QuitQuestion, ANewMeasurementCountsAsAChange) {
  programState().measurementSerial = programState().savedMeasurementSerial + 1;
  ui->expectAlert(saveQuestion, saveMessage, "Cancel");
  EXPECT_FALSE(mayQuit());
}

TEST_F(QuitQuestion, FieldsBeforeTheMixerRecordTakeNoPart) {
  auto& live = programState().live;
  live.gui.selected_tab_1 = 2;
  live.format.software_type = 16000;
  live.measurement.nchan_mic = 5;
  live.ir_origin_ms = -3;
  EXPECT_TRUE(mayQuit());
}

// While a preset is active the live mixer record is the preset's and the
// main configuration is held aside; it is compared in its saved form.
TEST_F(QuitQuestion, EditingOnlyTheActivePresetCountsAsAChange) {
  auto& program = programState();
  program.saved.main.preset = 3;
  program.saved.dsp.gain_trim[1] = -1.0f;         // the main configuration
  program.saved.presets[3].gain_trim[1] = -4.0f;  // preset 3
  program.live.main.preset = 3;
  program.mainConfiguration = program.saved.dsp;
  program.live.dsp = program.saved.presets[3];
  program.live.presets[3] = program.saved.presets[3];
  EXPECT_TRUE(mayQuit());

  program.live.dsp.gain_trim[1] = -5.0f;
  ui->expectAlert(saveQuestion, saveMessage, "Cancel");
  EXPECT_FALSE(mayQuit());
  EXPECT_EQ(program.live.dsp.gain_trim[1], -5.0f);  // the live record is left as it was
  EXPECT_EQ(program.mainConfiguration.gain_trim[1], -1.0f);
}

// The comparison shows the saved tuning; what is saved is the tuning the
// user made, held aside meanwhile.
TEST_F(QuitQuestion, SavingDuringTheComparisonAppliesTheHeldTuningFirst) {
  auto& program = programState();
  program.comparisonBackup = program.live.dsp;
  program.comparisonBackup.gain_trim[2] = -4.0f;
  program.live.dsp.gain_trim[2] = -1.0f;
  internals(delegate()).comparisonActive = true;
  internals(delegate()).hasProjectFile = true;
  internals(delegate()).projectPath = juce::String(scratch.path("project.voqc"));
  ui->expectAlert(saveQuestion, saveMessage, "Save");
  mayQuit();
  EXPECT_EQ(program.live.dsp.gain_trim[2], -4.0f);
  EXPECT_EQ(delegate().working().dsp.gain_trim[2], -4.0f) << "the working copy follows the mixer setter";
}

}  // namespace
