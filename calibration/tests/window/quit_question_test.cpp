// The question when quitting: asked only when the project changed since it
// was last saved, opened or read from the box, and never for a locked one.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "UnsavedChanges.h"
#include "calibration_fixture.h"
#include "fixture_project.h"
#include "measurement_page_in_window.h"
#include "project_save.h"
#include "project_text.h"
#include "sim/room_scene.h"
#include "testsupport/scratch.h"
#include "testsupport/user_input.h"
#include "voq_export.h"

namespace {

constexpr const char* saveQuestion = "Do you want to save the changes you made?";
constexpr const char* saveMessage = "Your changes will be lost if you don't save them.";

class QuitQuestion : public CalibrationApp {
 protected:
  void SetUp() override {
    start();
    storeSavedCopy(programState());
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
  ui->expectAlert("An error occurred while saving the measurement.\n", "*", "OK");
  EXPECT_FALSE(mayQuit());
  // Saved.
  internals(delegate()).hasProjectFile = false;
  ui->expectAlert(saveQuestion, saveMessage, "Save");
  ui->answerChooser(juce::File(scratch.path("project.voqc")));
  EXPECT_TRUE(mayQuit());
  EXPECT_TRUE(juce::File(scratch.path("project.voqc")).existsAsFile());
}

// The close button clicked three times while the question is up: one
// question, and Cancel keeps the program.
TEST_F(QuitQuestion, ThreeCloseRequestsAskOnce) {
  programState().live.dsp.gain_trim[0] = -3.0f;
  testsupport::UserInput input;
  auto& window = *app->getMainWindow();
  ui->expectAlert(saveQuestion, saveMessage, "Cancel", [&](juce::Component*) {
    for (int more = 0; more < 2; ++more) EXPECT_TRUE(input.closeWindow(window));
    testsupport::UserInput::handleServersEvents();
  });
  ASSERT_TRUE(input.closeWindow(window));
  EXPECT_TRUE(testsupport::pumpMessagesUntil([this] { return !alertTitles().isEmpty(); },
                                             testsupport::UserInput::patienceMs));
  testsupport::UserInput::settle();
  EXPECT_EQ(alertTitles(), juce::StringArray{saveQuestion});
  EXPECT_EQ(app->quitRequests, 0);
}

// Another X client destroys the window: with a change the window shows
// again and the change is still to be saved; without one the program ends
// as Quit ends it, unasked.
TEST_F(QuitQuestion, AWindowDestroyedShowsAgainWithChangesOrTheProgramEnds) {
  testsupport::UserInput input;
  auto& window = *app->getMainWindow();
  programState().live.dsp.gain_trim[0] = -3.0f;
  void* const destroyed = window.getPeer()->getNativeHandle();
  ASSERT_TRUE(input.destroyWindow(window));
  EXPECT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return window.getPeer() != nullptr && window.getPeer()->getNativeHandle() != destroyed; },
      testsupport::UserInput::patienceMs))
      << "the window did not come back";
  testsupport::UserInput::handleServersEvents();
  EXPECT_TRUE(window.isShowing());
  EXPECT_EQ(programState().live.dsp.gain_trim[0], -3.0f);
  EXPECT_FALSE(mayDropWithoutAsking());
  EXPECT_EQ(app->quitRequests, 0);

  programState().live.dsp.gain_trim[0] = programState().saved.dsp.gain_trim[0];
  ASSERT_TRUE(mayDropWithoutAsking());
  ASSERT_TRUE(input.destroyWindow(window));
  EXPECT_TRUE(testsupport::pumpMessagesUntil([this] { return app->quitRequests > 0; },
                                             testsupport::UserInput::patienceMs));
  EXPECT_TRUE(alertTitles().isEmpty());
}

TEST_F(QuitQuestion, ANewMeasurementCountsAsAChange) {
  programState().measurementSerial = programState().savedMeasurementSerial + 1;
  ui->expectAlert(saveQuestion, saveMessage, "Cancel");
  EXPECT_FALSE(mayQuit());
}

// What only mirrors the window, and what a save does not write, takes no
// part; the format and measurement blocks in front of the mixer record do.
TEST_F(QuitQuestion, OnlyWhatASaveWritesCounts) {
  auto& live = programState().live;
  live.gui.selected_tab_1 = 2;
  live.gui.eq_pane_minimized = 1;
  live.ir_origin_ms = -3;
  live.measurement.headphone_list_index = 3;
  EXPECT_TRUE(mayQuit());
  EXPECT_TRUE(alertTitles().isEmpty());

  const struct {
    const char* label;
    std::function<void(ProjectState&)> edit;
  } rows[] = {
      {"the format", [](ProjectState& p) { p.format.software_type = 16000; }},
      {"the positions", [](ProjectState& p) { p.measurement.nchan_mic += 1; }},
      {"a position's name", [](ProjectState& p) { p.measurement.names_mic[0][0] ^= 1; }},
      {"the microphone curve switched on", [](ProjectState& p) { p.measurement.mic_cal_on ^= 1; }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const auto before = std::make_unique<ProjectState>(live);
    row.edit(live);
    ui->expectAlert(saveQuestion, saveMessage, "Cancel");
    EXPECT_FALSE(mayQuit());
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    live = *before;
  }
}

// Import .voq replaces the device settings sections a save writes; here
// only those: the file holds the box's own calibration.
TEST_F(QuitQuestion, ImportedDeviceSettingsCount) {
  CALProgramState& program = programState();
  VoqRecords records{program.currentControl, program.currentSetup, program.currentInputs,
                     program.currentPresets, program.currentCalibration};
  records.control.volume_dB -= 6.0f;
  const std::string file = scratch.path("settings.voq");
  ASSERT_TRUE(saveVoqExport(file.c_str(), program.currentModelCode, records, true));
  const auto mixer = std::make_unique<ProjectState>(program.live);
  ui->answerChooser(juce::File(file));
  ASSERT_TRUE(invoke(CALDelegate::importVoqCommand));
  ASSERT_EQ(program.currentControl.volume_dB, records.control.volume_dB);
  ASSERT_EQ(std::memcmp(&mixer->dsp, &program.live.dsp, sizeof(DspParams)), 0) << "the same mixer record";

  ui->expectAlert(saveQuestion, saveMessage, "Cancel");
  EXPECT_FALSE(mayQuit());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// While a preset is active the live mixer record is the preset's and the
// main configuration is held aside; it is compared in its saved form.
TEST_F(QuitQuestion, EditingOnlyTheActivePresetCountsAsAChange) {
  auto& program = programState();
  // Saved while preset 3 is active.
  program.live.main.preset = 3;
  program.mainConfiguration = program.live.dsp;
  program.mainConfiguration.gain_trim[1] = -1.0f;
  program.live.dsp = program.live.presets[3];
  program.live.dsp.gain_trim[1] = -4.0f;
  storeSavedCopy(program);
  ASSERT_EQ(program.saved.dsp.gain_trim[1], -1.0f);
  ASSERT_EQ(program.saved.presets[3].gain_trim[1], -4.0f);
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

// ==== The Measurement page in the program's window

// Each edit of the Measurement page, made as a user makes it, and then
// Ctrl+Q: the question comes, and "Cancel" keeps the program; Ctrl+O then
// asks it too before the project opens again for the next edit. The
// project is the fixture's settings without its recordings, so that no
// edit deletes a measurement: only the settings differ from the file.
class MeasurementEditsAndQuit : public MeasurementPageInWindow {
 protected:
  void SetUp() override {
    project = scratch.path("data/project.voqc");
    const std::string text = testsupport::readFile(fixture::projectPath());
    ASSERT_FALSE(text.empty());
    ASSERT_TRUE(juce::File(scratch.path("data")).createDirectory());
    // Custom positions, whose names and count the page shows.
    ASSERT_TRUE(testsupport::writeFile(project, withKey(withKey(text, "measurement", "measurement_wav", "0"),
                                                        "measurement", "mic_pos_preset", "0")));
    start();
    expectNoQuestion("after the start-up");
    openWithCtrlO(nullptr);
    expectNoQuestion("after the opening");
  }

  // Ctrl+O on the project; `answer` to the save question, none when it
  // must not come. The Measurement page is shown again.
  void openWithCtrlO(const char* answer) {
    ui->answerChooser(juce::File(project));
    if (answer) ui->expectAlert(saveQuestion, saveMessage, answer);
    press('o');
    ASSERT_EQ(delegate().projectFilePath(), juce::String(project));
    mainComponent().showMainTab(0);
  }
  // Ctrl+Q, answered "Cancel". Where it would quit without the question,
  // the test fails first: a quit would end the test program's message loop.
  void quitCancelled() {
    ASSERT_FALSE(projectUnchangedSinceSaved()) << "Ctrl+Q would quit without asking";
    ui->expectAlert(saveQuestion, saveMessage, "Cancel");
    press('q');
    ASSERT_NE(app->getMainWindow(), nullptr) << "the program goes on";
  }
  void expectNoQuestion(const char* when) {
    SCOPED_TRACE(when);
    const size_t shown = ui->shown().size();
    EXPECT_TRUE(app->mayQuit());
    EXPECT_EQ(ui->shown().size(), shown) << "no question";
  }

  std::string project;
};

// An edit put back, and a choice a save does not write, ask nothing.
TEST_F(MeasurementEditsAndQuit, EveryEditAsksBeforeQuitAndOpenDropIt) {
  constexpr bool asks = true, asksNothing = false;
  const juce::String sweepLength = valueBox(sweepLengthSlider).getText();
  const juce::String names = child<juce::TextEditor>(micNamesEditor).getText();
  const struct {
    const char* label;
    std::function<void()> edit;
    bool asked;
  } edits[] = {
      {"the position preset", [&] { chooseItem(positionsBoxChild, "Standard"); }, asks},
      {"the number of positions", [&] { typeIntoLabel(micCountValue, "4"); }, asks},
      {"a position renamed", [&] { typeNames("Sofa, SL, SR"); }, asks},
      {"the input channel offset", [&] { typeIntoLabel(inputOffsetValue, "1"); }, asks},
      {"the sweep length", [&] { typeIntoSlider(sweepLengthSlider, "3"); }, asks},
      {"the sweep pad", [&] { typeIntoSlider(sweepPadSlider, "2"); }, asks},
      {"the wait before the test sweep", [&] { typeIntoSlider(waitTestSweepSlider, "3"); }, asks},
      {"the sub overhead", [&] { typeIntoSlider(subOverheadSlider, "-3"); }, asks},
      {"the test sweep's loudspeaker",
       [&] { chooseItem(speakerBoxChild, child<juce::ComboBox>(speakerBoxChild).getItemText(1)); }, asks},
      {"a loudspeaker's low cut", [&] { typeIntoSlider(lowCutSlider, "120"); }, asks},
      {"a loudspeaker's gain",
       [&] {
         ui->expectAlert("Individual Loudspeaker Gains", "*", "Continue");
         typeIntoSlider(speakerGainSlider, "-3");
       },
       asks},
      {"the wait before measuring", [&] { typeIntoSlider(waitSlider, "2"); }, asks},
      {"a microphone calibration loaded", [&] { loadMicCalibration(); }, asks},
      {"a microphone calibration loaded and used",
       [&] {
         loadMicCalibration();
         input.click(child<juce::Button>(useMicCalToggle));
         ASSERT_EQ(programState().live.measurement.mic_cal_on, 1);
       },
       asks},
      {"a position renamed and named back",
       [&] {
         typeNames("Sofa, SL, SR");
         typeNames(names.toRawUTF8());
       },
       asksNothing},
      {"a position renamed, then File > Revert to Saved",
       [&] {
         typeNames("Sofa, SL, SR");
         chooseMenuItem("File", "Revert to Saved");
         ASSERT_EQ(child<juce::TextEditor>(micNamesEditor).getText(), names);
       },
       asksNothing},
      {"the sweep length typed and typed back",
       [&] {
         typeIntoSlider(sweepLengthSlider, "3");
         typeIntoSlider(sweepLengthSlider, sweepLength.toRawUTF8());
       },
       asksNothing},
      {"other headphones", [&] { chooseItem(headphoneBoxChild, "Sim Headphones"); }, asksNothing},
  };
  for (const auto& e : edits) {
    SCOPED_TRACE(e.label);
    const auto before = std::make_unique<MeasurementSettings>(programState().live.measurement);
    e.edit();
    if (HasFatalFailure()) return;
    if (!e.asked) {
      expectNoQuestion(e.label);
      continue;
    }
    EXPECT_NE(std::memcmp(before.get(), &programState().live.measurement, sizeof(MeasurementSettings)), 0)
        << "the edit reached the project";
    quitCancelled();
    openWithCtrlO("Don't Save");
    expectNoQuestion("after opening the project again");
  }
  EXPECT_EQ(child<juce::ComboBox>(headphoneBoxChild).getText(), "Sim Headphones");
}

// ==== File > Revert to Saved in the program's window

// What can change after an opening, each followed by File > Revert to
// Saved: afterwards the project, the device records and the calibration
// library's responses are those the opening left, the box holds what the
// program holds, Quit asks nothing and Ctrl+S writes the box's volume. The
// project is a copy of the fixture with its recordings, its file holding
// another volume than the box: opened while connected, it keeps the box's
// records.
enum class Change { importVoq, mixerEdit, measurementSetting, micCalSwitch, importThenMeasure };

struct RevertRow {
  const char* label;
  Change change;
};

class RevertInWindow : public MeasurementPageInWindow {
 protected:
  RevertInWindow() : MeasurementPageInWindow(fixtureRoom()) { sim::placeScene(room, fixture::responses()); }

  static sim::Room::Settings fixtureRoom() {
    sim::Room::Settings settings;
    settings.positions = fixture::kPositions;
    settings.noise_dbfs = fixture::kNoiseDbfs;
    return settings;
  }

  // What the opening left.
  struct Opened {
    std::unique_ptr<ProjectState> saved;
    std::unique_ptr<DeviceSettingsRecords> savedDevice;
    std::unique_ptr<CALProgramState::DeviceRecords> records;
    std::vector<float> responses;
    std::unique_ptr<voq_calibration> onTheBox;
  };

  void SetUp() override {
    start();
    project = scratch.path("data/fixture.voqc");
    ASSERT_FALSE(fixture::copyProject(scratch.path("data")).empty());
    const std::string text = testsupport::readFile(project);
    ASSERT_TRUE(testsupport::writeFile(project, withKey(text, "control", "volume_dB", kVolumeInTheFile)));
    ASSERT_NE(boxVolume(), std::stof(kVolumeInTheFile));
    ui->answerChooser(juce::File(project));
    press('o');
    ASSERT_EQ(delegate().projectFilePath(), juce::String(project));
    ASSERT_FALSE(programState().measurementData.empty());
    mainComponent().showMainTab(0);
    opened = whatIsHeld();
  }

  Opened whatIsHeld() {
    CALProgramState& state = programState();
    Opened held{std::make_unique<ProjectState>(state.saved),
                state.savedDeviceSettings
                    ? std::make_unique<DeviceSettingsRecords>(*state.savedDeviceSettings)
                    : nullptr,
                std::make_unique<CALProgramState::DeviceRecords>(state.deviceRecords()), responses(),
                std::make_unique<voq_calibration>()};
    EXPECT_EQ(voq_get_calibration(state.deviceHandle, held.onTheBox.get()), VOQ_OK);
    return held;
  }

  // The calibration library's impulse responses, every position and
  // loudspeaker, one segment each.
  static std::vector<float> responses() {
    const CalState* cal = cal_main_state();
    std::vector<float> all;
    for (int m = 0; m < cal->nmic; ++m)
      for (int s = 0; s < cal->nspk; ++s)
        all.insert(all.end(), cal_main_buffers()->ir[m][s], cal_main_buffers()->ir[m][s] + cal->segment_len);
    return all;
  }

  static float boxVolume() {
    voq_control control{};
    EXPECT_EQ(voq_get_control(programState().deviceHandle, &control), VOQ_OK);
    return control.volume_dB;
  }

  void importVoqSixDbLower() {
    CALProgramState& state = programState();
    VoqRecords records{state.currentControl, state.currentSetup, state.currentInputs, state.currentPresets,
                       state.currentCalibration};
    records.control.volume_dB -= 6.0f;
    const std::string file = scratch.path("quieter.voq");
    ASSERT_TRUE(saveVoqExport(file.c_str(), state.currentModelCode, records, true));
    ui->answerChooser(juce::File(file));
    chooseMenuItem("File", "Import .voq");
    ASSERT_EQ(state.currentControl.volume_dB, records.control.volume_dB);
  }

  // Measure, the microphone moved to each position as the prompts ask.
  void measure() {
    const auto& names = programState().live.measurement.names_mic;
    ui->expectAlert("Measuring", "Are you sure you want to overwrite existing measurement?", "Continue");
    for (int d = 0; d < fixture::kPositions; ++d)
      ui->expectAlert(
          "Measuring",
          "Get ready to measure microphone position: " + juce::String(d + 1) + " (" + names[d] + ")",
          "Continue", [this, d](juce::Component*) { room.setPosition(d); });
    ui->expectAlert("Measuring", "All measurements done.", "Continue");
    input.click(child<juce::Button>(measureButtonChild));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
  }

  void make(Change change) {
    switch (change) {
      case Change::importVoq:
        return importVoqSixDbLower();
      case Change::mixerEdit:
        ui->expectAlert("Gain/Delay", "*", "Continue");
        return chooseMenuItem("Mixer", "Compute Gains & Delays");
      case Change::measurementSetting:
        return typeIntoLabel(inputOffsetValue, "1");
      case Change::micCalSwitch:
        loadMicCalibration();
        input.click(child<juce::Button>(useMicCalToggle));
        ASSERT_EQ(programState().live.measurement.mic_cal_on, 1);
        return;
      case Change::importThenMeasure:
        importVoqSixDbLower();
        if (HasFatalFailure()) return;
        measure();
        ASSERT_NE(programState().measurementSerial, programState().savedMeasurementSerial);
        return;
    }
  }

  static constexpr const char* kVolumeInTheFile = "-20.0";
  std::string project;
  Opened opened;
};

class RevertToSaved : public RevertInWindow, public ::testing::WithParamInterface<RevertRow> {};

TEST_P(RevertToSaved, BringsBackTheOpenedProjectAndQuitAsksNothing) {
  make(GetParam().change);
  if (HasFatalFailure()) return;
  ASSERT_FALSE(projectUnchangedSinceSaved()) << "the change reached the project";

  chooseMenuItem("File", "Revert to Saved");
  const Opened now = whatIsHeld();
  CALProgramState& state = programState();
  EXPECT_TRUE(projectUnchangedSinceSaved());
  EXPECT_TRUE(savesTheSameProject(*now.saved, now.savedDevice.get(), *opened.saved, opened.savedDevice.get()))
      << "the saved project is the opened one";
  EXPECT_EQ(now.records->source, opened.records->source);
  EXPECT_EQ(std::memcmp(&now.records->control, &opened.records->control, sizeof(voq_control)), 0);
  EXPECT_EQ(std::memcmp(&now.records->setup, &opened.records->setup, sizeof(voq_setup)), 0);
  EXPECT_EQ(std::memcmp(&now.records->inputs, &opened.records->inputs, sizeof(voq_inputs)), 0);
  EXPECT_EQ(std::memcmp(&now.records->presets, &opened.records->presets, sizeof(voq_presets)), 0);
  EXPECT_EQ(std::memcmp(&now.records->calibration, &opened.records->calibration, sizeof(voq_calibration)), 0);
  EXPECT_TRUE(now.responses == opened.responses) << "the library's responses are the opened ones";
  EXPECT_EQ(state.currentControl.volume_dB, boxVolume()) << "the box and the program agree";
  EXPECT_EQ(std::memcmp(now.onTheBox.get(), opened.onTheBox.get(), sizeof(voq_calibration)), 0)
      << "the box holds the opened mixer";

  const size_t shown = ui->shown().size();
  EXPECT_TRUE(app->mayQuit());
  EXPECT_EQ(ui->shown().size(), shown) << "no question";

  press('s');
  auto written = std::make_unique<DeviceSettingsRecords>();
  ASSERT_TRUE(loadDeviceSettings(project.c_str(), state.currentModelCode, *written));
  EXPECT_EQ(written->control.volume_dB, boxVolume());
}

const RevertRow kRevertRows[] = {
    {"ImportVoq", Change::importVoq},
    {"MixerEdit", Change::mixerEdit},
    {"MeasurementSetting", Change::measurementSetting},
    {"MicCalSwitch", Change::micCalSwitch},
    {"ImportThenMeasure", Change::importThenMeasure},
};

INSTANTIATE_TEST_SUITE_P(Changes, RevertToSaved, ::testing::ValuesIn(kRevertRows),
                         [](const ::testing::TestParamInfo<RevertRow>& row) { return row.param.label; });

// The box gone since the opening (a mixer edit it did not take, then
// "Go to Offline Mode"): after Revert to Saved the box's records are held
// without it, as after the device error, so that an opening takes the
// device settings of its file as every opening offline does.
TEST_F(RevertInWindow, OfflineTheBoxsRecordsComeBackHeldWithoutIt) {
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::FailedWrite, 4, 0));
  ui->expectAlert("Gain/Delay", "*", "Continue");
  ui->expectAlert("An error occurred while communicating with VOQ.\n", "*", "Go to Offline Mode");
  chooseMenuItem("Mixer", "Compute Gains & Delays");
  ASSERT_FALSE(programState().connected());

  chooseMenuItem("File", "Revert to Saved");
  EXPECT_EQ(programState().deviceSettingsSource, CALProgramState::settingsHeldWithoutBox);
  ui->answerChooser(juce::File(project));
  press('o');
  EXPECT_EQ(programState().currentControl.volume_dB, std::stof(kVolumeInTheFile));
}

}  // namespace
