// The menu commands' table and the commands that read and write files or
// change the mixer record, run through perform() as the menus run them.

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "CALDelegateInternals.h"
#include "CalibrateLayoutComponent.h"
#include "CalibrationToolApplication.h"
#include "MainComponent.h"
#include "ResetMixerDialog.h"
#include "base/utf8.h"
#include "cal.h"
#include "command_rig.h"
#include "report.h"
#include "testsupport/bad_utf8.h"
#include "testsupport/scratch.h"
#include "testsupport/special_files.h"
#include "udp_ports.h"
#include "voq.h"
#include "voq_export.h"

namespace {

using C = CALDelegate::CommandIDs;

// ==== The table ====

class CommandTable : public CommandRig {
 protected:
  // The flags are worked out when getCommandInfo() is called, so the result is a snapshot: a test
  // that changes the program state has to ask again to see the effect.
  juce::ApplicationCommandInfo info(juce::CommandID id) {
    juce::ApplicationCommandInfo result(id);
    delegate->getCommandInfo(id, result);
    return result;
  }
  // Collects the greyed-out commands by asking info() about the ids that getAllCommands() lists. A
  // command missing from that list cannot show up here; the test of the list itself covers that.
  std::set<juce::CommandID> disabled() {
    std::set<juce::CommandID> ids;
    juce::Array<juce::CommandID> all;
    delegate->getAllCommands(all);
    for (juce::CommandID id : all)
      if ((info(id).flags & juce::ApplicationCommandInfo::isDisabled) != 0) ids.insert(id);
    return ids;
  }
};

// The arrays are compared element by element, so the order counts as much as the ids: 0x200023 to
// 0x200025 stand between 0x200051 and 0x200052, and 0x200022 comes last. Adding a command means
// adding it here at the same place.
TEST_F(CommandTable, ListsTheNineteenCommandsInOrderThenSaveReport) {
  startOffline();
  juce::Array<juce::CommandID> all;
  delegate->getAllCommands(all);
  const juce::Array<juce::CommandID> expected = {
      0x200010, 0x200020, 0x200021, 0x200030, 0x200050, 0x200051, 0x200023, 0x200024, 0x200025, 0x200052,
      0x200060, 0x200070, 0x200080, 0x200090, 0x2000c0, 0x2000c1, 0x2000c2, 0x2000c3, 0x2000c4, 0x200022};
  EXPECT_EQ(all, expected);
  EXPECT_FALSE(run(0x123456)) << "no application object takes other commands";
}

// Pins the texts and shortcuts as the menus show them. The keys are spelled out with the Ctrl
// modifier itself, so a command registered with another modifier fails here.
TEST_F(CommandTable, NamesDescriptionsCategoriesAndCtrlKeys) {
  startOffline();
  const int ctrl = juce::ModifierKeys::ctrlModifier, shift = juce::ModifierKeys::shiftModifier;
  const struct {
    juce::CommandID id;
    const char *name, *description, *category;
    juce::KeyPress key;
  } rows[] = {
      {C::openMeasurementCommand, "Open Measurement ...", "Open measurement data", "General", {'o', ctrl, 0}},
      {C::saveMeasurementCommand, "Save Measurement ...", "Save measurement data", "General", {'s', ctrl, 0}},
      {C::saveMeasurementAsCommand,
       "Save Measurement As ...",
       "Save measurement data. Always create a new measurement file.",
       "General",
       {'s', ctrl | shift, 0}},
      {C::saveReportCommand, "Save Report ...", "Save report data", "General", {'r', ctrl, 0}},
      {C::revertToSavedCommand, "Revert to Saved", "Revert to saved state.", "Editing", {}},
      {C::exportVoqCommand, "Export .voq", "Export calibration parameters as .voq file", "Editing", {}},
      {C::importVoqCommand, "Import .voq", "Import tuning parameters of a .voq file", "Editing", {}},
      {C::aboutCommand, "About ...", "", "General", {}},
      {C::resetMixerCommand, "Reset", "Reset mixer.", "Editing", {}},
      {C::revertMixerCommand, "Revert to Saved", "Revert mixer to saved state.", "Editing", {}},
      {C::revertMixerToVoqCommand, "Revert to VOQ", "Revert mixer to VOQ state.", "Editing", {}},
      {C::computeGainsDelaysCommand,
       "Compute Gains & Delays",
       "Compute gain and delays for a given microphone position.",
       "Editing",
       {}},
      {C::showMeasurementCommand, "Measurement", "Measurement Tab", "Windows", {'m', ctrl, 0}},
      {C::showCalibrationCommand, "Tuning", "Tuning Tab", "Windows", {'k', ctrl, 0}},
      {C::showTestingCommand, "Testing", "Testing Tab", "Windows", {'a', ctrl, 0}},
      {C::testSweepCommand, "Test Sweep", "Test Sweep", "General", {'t', ctrl, 0}},
      {C::measureCommand, "Measure", "Measure", "General", {}},
      {C::verificationCommand, "Verification", "Verification Measurement", "General", {'m', ctrl | shift, 0}},
      {C::beforeAfterCommand, "Before", "Before / After comparison", "General", {'\\', 0, 0}},
      {C::startStopCommand,
       "Start / Stop",
       "Start and stop audio playback",
       "General",
       {juce::KeyPress::spaceKey, 0, 0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const juce::ApplicationCommandInfo i = info(row.id);
    EXPECT_EQ(i.shortName, row.name);
    EXPECT_EQ(i.description, row.description);
    EXPECT_EQ(i.categoryName, row.category);
    // A row written with {} holds a default KeyPress, whose key code is 0 and which is therefore
    // not valid. Such a command must have no shortcut at all, which the else branch checks.
    if (row.key.isValid()) {
      // The count is checked before the key, so a second shortcut added to a command fails even
      // when the first one is right.
      ASSERT_EQ(i.defaultKeypresses.size(), 1);
      EXPECT_EQ(i.defaultKeypresses[0], row.key) << i.defaultKeypresses[0].getTextDescription();
    } else {
      EXPECT_TRUE(i.defaultKeypresses.isEmpty());
    }
  }
}

// Sets the conditions directly in the program state and the delegate's internals, then compares
// the whole set of disabled commands. Set equality catches both a command that should be grey and
// is not, and one that is grey without reason.
TEST_F(CommandTable, DisabledAndTickedByTheStateOfTheProgram) {
  const struct {
    const char* label;
    bool comparison, lock, projectFile, device, measurement;
    int spkEach, micEach;
    std::set<juce::CommandID> disabled;
  } rows[] = {
      {"nothing open",
       false,
       false,
       false,
       false,
       false,
       1,
       0,
       {C::revertToSavedCommand, C::revertMixerCommand, C::beforeAfterCommand, C::revertMixerToVoqCommand,
        C::verificationCommand}},
      {"project and box", false, false, true, true, true, 1, 0, {}},
      {"comparing",
       true,
       false,
       true,
       true,
       true,
       1,
       0,
       {C::saveMeasurementCommand, C::saveReportCommand, C::saveMeasurementAsCommand, C::resetMixerCommand,
        C::computeGainsDelaysCommand, C::revertMixerToVoqCommand}},
      {"comparing locked",
       true,
       true,
       true,
       true,
       true,
       1,
       0,
       {C::saveMeasurementAsCommand, C::resetMixerCommand, C::computeGainsDelaysCommand,
        C::revertMixerToVoqCommand}},
      {"loudspeakers not at every position", false, false, true, true, true, 0, 0, {C::verificationCommand}},
      {"microphones at every position", false, false, true, true, true, 1, 1, {C::verificationCommand}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // The program state outlives a row, and the device handle and measurement data below are set
    // only when the row asks for them. Without the reset, a row with either flag false would
    // inherit them from the row before.
    resetProgramState();
    startOffline();
    CALProgramState& state = programState();
    if (row.device) {
      ASSERT_EQ(voq_open(&state.deviceRecord), VOQ_OK);
      // The handle points at the record inside the same state object, so there is no separate
      // allocation to release and the handle is good only as long as that record stays open.
      state.deviceHandle = &state.deviceRecord;
    }
    internals(*delegate).comparisonActive = row.comparison;
    internals(*delegate).hasProjectFile = row.projectFile;
    state.live.main.lock = row.lock ? 1 : 0;
    // Sixteen zero samples make the measurement data non-empty. The test looks at the command
    // flags alone, so the sample values do not matter.
    if (row.measurement) state.measurementData.assign(16, 0.0f);
    // Verification depends on this pair: it is enabled with loudspeakers 1 and microphones 0, as
    // in the row "project and box", and disabled when the first becomes 0 or the second becomes 1.
    state.live.measurement.spk_each_position = row.spkEach;
    state.live.measurement.mic_each_position = row.micEach;

    EXPECT_EQ(disabled(), row.disabled);
    // The tick of Before / After follows the comparison alone. The two comparing rows differ in
    // the lock and in what is disabled, yet both expect the tick.
    EXPECT_EQ((info(C::beforeAfterCommand).flags & juce::ApplicationCommandInfo::isTicked) != 0,
              row.comparison);
  }
}

// ==== Export and import ====

class VoqFiles : public CommandRig {
 protected:
  // Three loudspeakers on outputs 0, 3 and 1 with trims, cells of three
  // type classes, crossovers and room values.
  void fillProject() {
    // Values differ between channels and from the defaults, so that an export which mixes up
    // channels, or writes a default in place of the live value, is noticed. The device records
    // below get defaults except where a test needs to recognise a value.
    CALProgramState& state = programState();
    ProjectState& live = state.live;
    MeasurementSettings& m = live.measurement;
    m.nchan_spk = 3;
    // The map is deliberately not the identity: channel 1 goes to output 3 and channel 2 to output
    // 1. An export that used the channel number as the output number would put the gains -2.0 and
    // 3.0 in the wrong place.
    const int outputs[] = {0, 3, 1};
    for (int c = 0; c < 3; ++c) m.chmap_spk[c] = outputs[c];
    DspParams& d = live.dsp;
    d.neq = 10;
    const float gains[] = {1.5f, -2.0f, 3.0f}, delays[] = {0.5f, 7.0f, 2.5f};
    for (int c = 0; c < 3; ++c) {
      d.gain_trim[c] = gains[c];
      d.delay_trim[c] = delays[c];
      d.spk_size[c] = c;
    }
    // Any non-zero value counts as inverted in the project. The 5 shows that the export normalises
    // it, since the file is expected to hold 1.
    d.polarity[1] = 5;
    // With this set, channel 1's own delay of 7.0 ms must not reach the file; its output gets the
    // 0.5 ms of channel 0.
    d.ch2_uses_ch1_del = 1;
    // The first number of a cell is the project's type number, which differs from the one in the
    // .voq file: the export test expects 5 to become 1, 24 to become 4 and 36 to become 32.
    d.eq_cells[0][0] = {5, 1000.0f, 3.0f, 1.4f};  // Bell
    d.eq_cells[1][2] = {24, 80.0f, 0.0f, 0.7f};   // Linkwitz-Riley 24 low pass: the box's 12 dB/oct low pass
    d.eq_cells[2][9] = {36, 5000.0f, -2.0f, 2.0f};  // high shelf with Q
    d.limiter = 2;
    d.apply_eq_gain = -3.0f;
    // The last four numbers are flags, and the second crossover has each of them the other way
    // round from the first. A flag written to the wrong field therefore shows in at least one of
    // the two.
    d.cross_over_1 = {2, 80.0f, 1, 0, 0, 1};
    d.cross_over_2 = {4, 120.0f, 0, 1, 1, 0};
    d.bass_hp_Hz = 30.0f;
    d.sub_overhead_dB = 2.5f;
    d.bass_gain_dB = -4.0f;
    d.clarity_tuning = 1;
    // The values step with the band so that a shifted index is seen: band 3 has 13 ms, band 2 has
    // -8 dB and band 1 has 310 ms, which are the ones the export test reads back.
    for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
      d.er_ms[b] = 10.0f + b;
      d.r_gain_dB[b] = -6.0f - b;
      d.r_rt60_ms[b] = 300.0f + 10 * b;
    }
    // The held setup below gets the model's default format, while the live project gets another
    // one. The export is thus seen to take the format from the project.
    live.format.speaker_format = otherSpeakerFormat();
    voq_control_defaults(&state.currentControl);
    state.currentControl.volume_dB = -20.0f;
    voq_setup_defaults(&state.currentSetup, kModel);
    voq_inputs_defaults(&state.currentInputs, kModel);
    voq_presets_defaults(&state.currentPresets);
    voq_calibration_defaults(&state.currentCalibration, kModel);
    // This value is set in the held calibration record and not in the live project, so finding it
    // in the file shows that the export starts from the held record and lays the project's values
    // over it.
    state.currentCalibration.lfe_gain_dB = -5.0f;
  }

  // A format of the model other than its default, as the model holds it.
  static voq_speaker_format otherSpeakerFormat() {
    // Starts from the model's default format and moves to the first supported format number that
    // differs from it. If the model supported no other, the default itself would come back.
    voq_setup defaults;
    voq_setup_defaults(&defaults, kModel);
    voq_speaker_format format = defaults.speaker_format;
    for (unsigned f = 0; f < VOQ_SPEAKER_FORMATS; ++f)
      if (static_cast<int32_t>(f) != format.speaker_fmt && voq_speaker_format_supported(f, kModel)) {
        format.speaker_fmt = static_cast<int32_t>(f);
        break;
      }
    // The other fields still belong to the default format, so the record is validated in place for
    // the new number. The result then matches what an export and a reload for the same model give.
    voq_speaker_format_validate(&format, &format, kModel);
    return format;
  }

  // The answer is queued before the command runs because the chooser is asked for inside run().
  // Alerts a caller expects must be queued before this call too. The true result says that the
  // command was handled, not that a file was written: the refused exports below also return true.
  void exportTo(const std::string& path) {
    ui->answerChooser(juce::File(path));
    EXPECT_TRUE(run(C::exportVoqCommand));
  }

  static constexpr int kModel = 2113;  // VOQ08A
};

// Exports without a box and reads the file back with the settings-file loaders, section by
// section. The model is not given anywhere in the project, so it has to follow from the program
// type passed to startOffline().
TEST_F(VoqFiles, ExportWritesTheLiveCalibrationForTheModelOfTheProgramTypeOffline) {
  startOffline(8000);
  fillProject();
  const std::string path = scratch.path("exports/calibration.voq");
  juce::File(scratch.path("exports")).createDirectory();
  exportTo(path);
  // An export reads the mixer record without changing it, so nothing is announced, in contrast to
  // an import, which announces 3 and 2.
  EXPECT_TRUE(announced().empty());

  int format = 0, model = 0;
  ASSERT_EQ(voq_config_read_version(&format, &model, path.c_str()), VOQ_OK);
  EXPECT_EQ(model, kModel);
  // After a successful export the chosen folder is remembered for the next chooser. The refusal
  // test below checks that a failed one leaves it alone.
  EXPECT_EQ(lastDataFileDirectory(), juce::String(scratch.path("exports")));

  // No device settings held: no control, inputs or presets sections.
  voq_control control;
  EXPECT_NE(voq_config_load_control(&control, path.c_str()), VOQ_OK);

  voq_calibration cal;
  ASSERT_EQ(voq_config_load_calibration(&cal, path.c_str(), kModel), VOQ_OK);
  EXPECT_EQ(cal.limiter, 2);
  EXPECT_FLOAT_EQ(cal.eq_on_gain_dB, -3.0f);
  EXPECT_EQ(cal.xover[0].order, 2);
  EXPECT_FLOAT_EQ(cal.xover[0].cutoff_Hz, 80.0f);
  EXPECT_EQ(cal.xover[0].lp_inv, 1);
  EXPECT_EQ(cal.xover[0].hp_off, 1);
  EXPECT_EQ(cal.xover[1].order, 4);
  EXPECT_EQ(cal.xover[1].f_overlap, 1);
  EXPECT_EQ(cal.xover[1].lp_off, 1);
  EXPECT_FLOAT_EQ(cal.subsonic_freq_Hz, 30.0f);
  EXPECT_FLOAT_EQ(cal.sub_overhead_dB, 2.5f);
  // Unlike the values around it, this one comes from the held calibration record, where
  // fillProject() set -5.0.
  EXPECT_FLOAT_EQ(cal.lfe_gain_dB, -5.0f);
  EXPECT_FLOAT_EQ(cal.bass_trim_dB, -4.0f);

  // The file's outputs are indexed by output number: channel 0 is at outputs[0], channel 1 at
  // outputs[3] and channel 2 at outputs[1], as chmap_spk says.
  const voq_output &o0 = cal.outputs[0], &o3 = cal.outputs[3], &o1 = cal.outputs[1];
  EXPECT_FLOAT_EQ(o0.gain_dB, 1.5f);
  EXPECT_FLOAT_EQ(o0.delay_ms, 0.5f);
  EXPECT_EQ(o0.eq[0].type, 1);
  EXPECT_FLOAT_EQ(o0.eq[0].freq_Hz, 1000.0f);
  EXPECT_FLOAT_EQ(o0.eq[0].gain_dB, 3.0f);
  EXPECT_FLOAT_EQ(o0.eq[0].Q, 1.4f);
  EXPECT_FLOAT_EQ(o3.gain_dB, -2.0f);
  EXPECT_FLOAT_EQ(o3.delay_ms, 0.5f) << "channel 2 takes the delay of channel 1";
  EXPECT_EQ(o3.polarity, 1);
  EXPECT_EQ(o3.spk_size, 1);
  // The cell keeps its index within the channel, so cell 2 of channel 1 is found at eq[2] of
  // output 3, and cell 9 of channel 2 at eq[9] of output 1.
  EXPECT_EQ(o3.eq[2].type, 4);
  EXPECT_FLOAT_EQ(o1.gain_dB, 3.0f);
  EXPECT_FLOAT_EQ(o1.delay_ms, 2.5f);
  EXPECT_EQ(o1.eq[9].type, 32);
  EXPECT_FLOAT_EQ(o1.eq[9].gain_dB, -2.0f);

  voq_setup setup;
  ASSERT_EQ(voq_config_load_setup(&setup, path.c_str(), kModel), VOQ_OK);
  const voq_speaker_format exported = otherSpeakerFormat();
  // Comparing the whole struct also covers the fields that validation adjusted, not just the
  // format number.
  EXPECT_EQ(std::memcmp(&setup.speaker_format, &exported, sizeof exported), 0);
  EXPECT_EQ(setup.clarity_tuning, 1);
  EXPECT_FLOAT_EQ(setup.clarity_er_ms[3], 13.0f);
  EXPECT_FLOAT_EQ(setup.clarity_r_gain_dB[2], -8.0f);
  EXPECT_FLOAT_EQ(setup.clarity_rt60_ms[1], 310.0f);
  // The export writes the clarity values into the program's own setup record on the way to the
  // file, so this record changes although the command is an export.
  EXPECT_FLOAT_EQ(programState().currentSetup.clarity_rt60_ms[1], 310.0f)
      << "the held setup takes the values";
}

// A name typed without extension gets ".voq", so that Import's chooser lists
// it (the scripted chooser refuses a file its patterns do not list).
TEST_F(VoqFiles, ExportGivesANameWithoutExtensionTheOneImportLists) {
  startOffline(8000);
  fillProject();
  programState().deviceSettingsSource =
      CALProgramState::settingsReadFromBox;  // every section, so that Import reads it back
  const juce::File folder(scratch.path("exports"));
  ASSERT_TRUE(folder.createDirectory());
  exportTo(folder.getChildFile("cal1").getFullPathName().toStdString());
  EXPECT_TRUE(folder.getChildFile("cal1.voq").existsAsFile());
  EXPECT_FALSE(folder.getChildFile("cal1").exists());

  ui->answerChooser(folder.getChildFile("cal1.voq"));
  EXPECT_TRUE(run(C::importVoqCommand));
  // An answer left in the queue would mean that the import never opened its chooser, which the
  // true result of run() alone would not show.
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // Import moves the source from read from the box to held without box, since the records now come
  // from a file.
  EXPECT_EQ(programState().deviceSettingsSource, CALProgramState::settingsHeldWithoutBox);

  // An existing file under the completed name is asked about first.
  ASSERT_TRUE(folder.getChildFile("cal1.voq").replaceWithText("keep"));
  // The typed name has no extension and no file of that name exists, so the question can only come
  // from checking the completed name cal1.voq. Checking before completing the name would overwrite
  // the file silently.
  ui->answerChooser(folder.getChildFile("cal1"));
  ui->expectAlert("File already exists", "*", "Cancel");
  EXPECT_TRUE(run(C::exportVoqCommand));
  EXPECT_EQ(folder.getChildFile("cal1.voq").loadFileAsString(), "keep");
}

// A round trip in three steps: export, read the file directly with loadVoqRecords() as the
// reference, then import through the command and compare the program's records with that reference
// byte for byte.
TEST_F(VoqFiles, ExportOfHeldDeviceSettingsImportsBackIntoTheSameRecords) {
  buildRoom(1);
  openProject(1, 2);  // the simulated VOQ08A, open
  listen();
  // A program type other than the 8000 of the offline tests is set on purpose. The file must still
  // carry the model of the open box, which takes precedence over the type.
  internals(*delegate).softwareType = 16000;
  // Comes after openProject(), so that the test values replace those of the opened project and not
  // the other way round.
  fillProject();
  programState().deviceSettingsSource = CALProgramState::settingsReadFromBox;
  const std::string path = scratch.path("settings.voq");
  exportTo(path);

  int format = 0, model = 0;
  ASSERT_EQ(voq_config_read_version(&format, &model, path.c_str()), VOQ_OK);
  EXPECT_EQ(model, kModel) << "the open box's model, whatever the program type";
  VoqRecords read{};
  std::string problem, replaced;
  ASSERT_TRUE(loadVoqRecords(path.c_str(), kModel, read, problem, replaced)) << problem;
  // An empty text means that the reader accepted the exported values as they stand, so the export
  // wrote nothing that a reload would have to correct.
  EXPECT_EQ(replaced, "");
  EXPECT_FLOAT_EQ(read.control.volume_dB, -20.0f);

  CALProgramState& state = programState();
  // Zeroing these records first makes sure that the comparison below passes because the import
  // filled them, not because the old content was still there. The cast to void* keeps compilers
  // from warning about clearing a struct type this way.
  std::memset(static_cast<void*>(&state.currentControl), 0, sizeof state.currentControl);
  std::memset(static_cast<void*>(&state.currentCalibration), 0, sizeof state.currentCalibration);
  ui->answerChooser(juce::File(path));
  EXPECT_TRUE(run(C::importVoqCommand));
  EXPECT_TRUE(announcedLast({3, 2}));
  EXPECT_EQ(state.deviceSettingsSource, CALProgramState::settingsHeldWithoutBox);
  // The expected bytes are what the file reads back as, not the records before the export, so
  // digits lost in writing numbers as text do not matter here.
  EXPECT_EQ(std::memcmp(&state.currentControl, &read.control, sizeof state.currentControl), 0);
  EXPECT_EQ(std::memcmp(&state.currentSetup, &read.setup, sizeof state.currentSetup), 0);
  EXPECT_EQ(std::memcmp(&state.currentInputs, &read.inputs, sizeof state.currentInputs), 0);
  EXPECT_EQ(std::memcmp(&state.currentPresets, &read.presets, sizeof state.currentPresets), 0);
  EXPECT_EQ(std::memcmp(&state.currentCalibration, &read.calibration, sizeof state.currentCalibration), 0);
}

// Each row breaks one thing in a good project and exports it twice, over an existing file and to a
// new name. Refusal must come before the file is opened for writing, or the old settings would be
// lost.
TEST_F(VoqFiles, ExportRefusesWhatTheBoxCannotHoldAndWritesNoFile) {
  const struct {
    const char* label;
    // A plain function pointer is enough because the lambdas capture nothing. The counts lie just
    // past what is accepted: fillProject() uses 10 cells, which export, and 11 are refused.
    void (*spoil)(ProjectState&);
    const char* message;
  } rows[] = {
      {"17 loudspeakers", [](ProjectState& s) { s.measurement.nchan_spk = 17; },
       "ERROR: invalid number of channels (17)"},
      {"11 cells", [](ProjectState& s) { s.dsp.neq = 11; }, "ERROR: invalid number of EQs (11)"},
      {"20 cells", [](ProjectState& s) { s.dsp.neq = 20; }, "ERROR: invalid number of EQs (20)"},
      {"type 37", [](ProjectState& s) { s.dsp.eq_cells[1][3].type = 37; }, "ERROR: Invalid VOQ EQ type (37)"},
      {"output 16", [](ProjectState& s) { s.measurement.chmap_spk[2] = 16; }, "ERROR: invalid output (16)"},
  };
  startOffline();
  const std::string kept = scratch.path("kept.voq"), fresh = scratch.path("fresh.voq");
  testsupport::writeFile(kept, "old settings\n");
  fillProject();
  // Taken before the first export, so that the last check can tell whether one of the failed
  // exports moved the remembered folder.
  const juce::String folder = lastDataFileDirectory();
  // Every row starts from this copy. Without it, the 17 channels of the first row would still be
  // there in the second, and the wrong message would appear.
  const auto good = std::make_unique<ProjectState>(programState().live);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    programState().live = *good;
    row.spoil(programState().live);
    for (const std::string& path : {kept, fresh}) {
      // The user agrees to overwrite and the export is refused after that. This is the harder
      // case: consent has been given, yet the old file has to survive.
      if (path == kept) ui->expectAlert("File already exists", "*", "Overwrite");
      ui->expectAlert("ERROR!", row.message, "OK");
      exportTo(path);
    }
    // The content is compared, not just the existence, since a file opened for writing and then
    // abandoned would still exist but be empty.
    EXPECT_EQ(testsupport::readFile(kept), "old settings\n");
    EXPECT_FALSE(juce::File(fresh).exists());
  }

  // A folder that cannot be written into: /proc.
  programState().live = *good;
  // The project is good again here, so the failure comes from the file system. The kernel refuses
  // new files in /proc even to root, which a folder with its write permission removed would not
  // do.
  ui->expectAlert("ERROR!", "Could not write .voq file.", "OK");
  exportTo("/proc/voq-folder.voq");
  EXPECT_FALSE(juce::File("/proc/voq-folder.voq").exists());
  EXPECT_EQ(lastDataFileDirectory(), folder) << "no folder of a file not written is remembered";
}

// The refusal says why under its sentence: what the settings-file reader
// said: the section the file lacks, or the key that stops a section.
TEST_F(VoqFiles, ImportOfAFileNoLoaderTakesSaysWhyAndChangesNothing) {
  const std::string golden =
      testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_VOQ08A.voq");
  // If the section name were not found, substr() with npos would return the whole text, and the
  // rows meant to lack the section would hold a complete file. The assertion stops the test before
  // that.
  ASSERT_NE(golden.find("[calibration]"), std::string::npos);
  // A value replaced in a section read before the one that fails is no
  // warning of its own: the file is refused.
  std::string replacedThenLacking = golden.substr(0, golden.find("[calibration]"));
  // The spaces have to match the aligned columns of the golden file exactly. If its layout
  // changes, the assertion on the next line fails and this text must follow.
  const std::string remoteId = "remote_id                      = 0";
  ASSERT_NE(replacedThenLacking.find(remoteId), std::string::npos);
  replacedThenLacking.replace(replacedThenLacking.find(remoteId), remoteId.size(), "remote_id = abc");
  std::string unknownWord = golden;
  const std::string mute = "mute                           = OFF";
  ASSERT_NE(unknownWord.find(mute), std::string::npos);
  unknownWord.replace(unknownWord.find(mute), mute.size(), "mute = perhaps");
  const struct {
    const char* label;
    std::string text;
    const char* reason;
  } rows[] = {
      {"an unknown model", "[version]\nmodel = nonsense\n[control]\n",
       "Error: the file is for the model \"nonsense\", which this program does not know."},
      {"a format too new", "[version]\nmodel = VOQ08A\nfile_format = 9\n",
       "It is a settings file of format 9, which this program does not read (it reads formats 3 to 5)."},
      {"no control section", "[version]\nmodel = VOQ08A\nfile_format = 5\n",
       "Error: the file has no control section."},
      {"no calibration section", golden.substr(0, golden.find("[calibration]")),
       "Error: the file has no calibration section."},
      {"a value replaced, then no calibration section", replacedThenLacking,
       "Error: the file has no calibration section."},
      {"a switch none of its words", unknownWord,
       "Error: Invalid settings found in the control section.\nThe section cannot be used.\nThe value "
       "\"perhaps\" (mute) is not valid."},
      {"a line that is no setting", "[version]\nmodel = VOQ08A\n[control\n",
       "Error: line 3 of the file is not a setting: \"[control\".\nError: could not load config file."},
  };
  startOffline();
  fillProject();
  CALProgramState& state = programState();
  // Set to the state that an import would change, so that a refused import which had already
  // marked the settings as held without box is noticed.
  state.deviceSettingsSource = CALProgramState::settingsReadFromBox;
  const voq_calibration calibration = state.currentCalibration;
  const voq_setup setup = state.currentSetup;
  juce::File(scratch.path("broken")).createDirectory();
  // The project lies in another folder than the chosen file, so the folder check below can tell
  // which of the two was remembered.
  internals(*delegate).projectPath = scratch.path("elsewhere/project.voqc");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    const std::string path = scratch.path("broken/file.voq");
    testsupport::writeFile(path, row.text);
    ui->answerChooser(juce::File(path));
    ui->expectAlert("ERROR!", "Could not read .voq file.\n" + juce::String(row.reason), "OK");
    EXPECT_TRUE(run(C::importVoqCommand));
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    const auto shown = ui->shown();
    // Guards the index below: with fewer than two windows the unsigned subtraction would wrap
    // round. The last window is the alert, the one before it the chooser.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2].kind, "open");
    EXPECT_EQ(shown[shown.size() - 2].title, "Import tuning parameters of a .voq file");
    // A refused import still announces 3 and 2. Since announced() hands out what has gathered and
    // starts afresh, the same two values are expected in every row.
    EXPECT_EQ(announced(), (std::vector<int>{3, 2}));
    EXPECT_EQ(state.deviceSettingsSource, CALProgramState::settingsReadFromBox);
    EXPECT_EQ(std::memcmp(&state.currentCalibration, &calibration, sizeof calibration), 0);
    EXPECT_EQ(std::memcmp(&state.currentSetup, &setup, sizeof setup), 0);
    // Import remembers the folder even when the file is refused, unlike a failed export or report,
    // which leave the folder as it was.
    EXPECT_EQ(lastDataFileDirectory(), juce::String(scratch.path("broken"))) << "the chosen file's folder";
  }

  // An empty optional is the chooser closed without a choice. No alert is queued, so showing one
  // would fail the test.
  ui->answerChooser(std::nullopt);
  EXPECT_TRUE(run(C::importVoqCommand));
  EXPECT_EQ(announced(), (std::vector<int>{3, 2})) << "also after a cancelled chooser";
}

// Values of another kind are replaced as VOQ Configuration's Open replaces
// them, and the window says so with the loader's warnings, as Open does:
// the replaced values are in the mixer now, and Save would write them.
TEST_F(VoqFiles, ImportShowsTheValuesItReplaced) {
  std::string text =
      testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_VOQ08A.voq");
  // One edit falls in the setup section and one in the calibration section, so the alert has to
  // join the warnings of both. "abc" is no number, and 0x10 shows that hexadecimal is not accepted
  // for a decimal value.
  for (const auto& [line, edited] :
       {std::pair<std::string, std::string>{"remote_id                      = 0", "remote_id = abc"},
        {"bass_trim_dB                   = +0.0", "bass_trim_dB = 0x10"}}) {
    ASSERT_NE(text.find(line), std::string::npos) << line;
    text.replace(text.find(line), line.size(), edited);
  }
  const std::string path = scratch.path("edited.voq");
  testsupport::writeFile(path, text);
  startOffline();
  fillProject();
  CALProgramState& state = programState();
  // The replacement value is 0, so the record must hold something else beforehand for the check on
  // remote_id to mean anything. The next line makes sure of the same for the bass gain.
  state.currentSetup.remote_id = 7;
  ASSERT_EQ(state.live.dsp.bass_gain_dB, -4.0f);

  ui->answerChooser(juce::File(path));
  ui->expectAlert("Warning",
                  "Invalid settings in this file were replaced by valid values. Saving writes the replaced "
                  "values.\n\nWarning: Invalid settings found in the setup section.\nReplaced by valid "
                  "values.\nThe value \"abc\" (remote_id) is replaced by \"0\".\nWarning: Invalid settings "
                  "found in the calibration section.\nReplaced by valid values.\nThe value \"0x10\" "
                  "(bass_trim_dB) is replaced by \"+0.0\".\n",
                  "OK");
  EXPECT_TRUE(run(C::importVoqCommand));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(state.deviceSettingsSource, CALProgramState::settingsHeldWithoutBox);
  EXPECT_EQ(state.currentSetup.remote_id, 0);
  EXPECT_EQ(state.currentCalibration.bass_trim_dB, 0.0f);
  // The import carries the calibration over into the live project: bass_trim_dB from the file
  // lands in bass_gain_dB, which goes from -4.0 to 0.0.
  EXPECT_EQ(state.live.dsp.bass_gain_dB, 0.0f) << "the mixer takes the value used";
  EXPECT_TRUE(announcedLast({3, 2}));

  // A file without such values is taken without a word (the scripted
  // window fails the test on an alert it does not expect).
  ui->answerChooser(juce::File(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_VOQ08A.voq"));
  EXPECT_TRUE(run(C::importVoqCommand));
  // The chooser being the last window shown means that no warning came after it.
  EXPECT_EQ(ui->shown().back().kind, "open");
}

// Names whose bytes are not well-formed UTF-8 are replaced as any name
// outside the box's alphabet: the warning names the key, and the records
// hold text the window can show.
TEST_F(VoqFiles, ImportOfNamesThatAreNotUtf8NamesTheirKeysAndKeepsTheRecordsUtf8) {
  const std::string golden =
      testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_VOQ08A.voq");
  const std::string line = "preset_1_name                  = STRAIGHT";
  // Checked once before the loop because each round starts again from the golden text. With the
  // line missing, replace() at npos would throw.
  ASSERT_NE(golden.find(line), std::string::npos);
  startOffline();
  fillProject();
  for (const testsupport::BadUtf8& row : testsupport::badUtf8Table()) {
    SCOPED_TRACE(row.label);
    std::string text = golden;
    text.replace(text.find(line), line.size(), "preset_1_name = " + row.bytes);
    // The file is named after the row's label, not after the bad bytes, so that the file name
    // itself plays no part in the result.
    const std::string path = scratch.path(std::string(row.label) + ".voq");
    testsupport::writeFile(path, text);
    ui->answerChooser(juce::File(path));
    // The pattern takes any text, because the replaced name differs from row to row. What matters,
    // the key in brackets, is looked for separately below.
    ui->expectAlert("Warning", "*", "OK");
    EXPECT_TRUE(run(C::importVoqCommand));
    ASSERT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(ui->shown().back().message.contains("(preset_1_name)")) << ui->shown().back().message;
    // The file counts presets from 1 and the array from 0, so preset_1_name is presets[0].
    const char* name = programState().currentPresets.presets[0].name;
    // strnlen() bounds the length by the size of the field, so a name that fills it without a
    // terminator is not read past its end.
    EXPECT_TRUE(base_utf8_valid(name, strnlen(name, VOQ_NAME_SIZE))) << name;
  }
}

// A FIFO or a link to /dev/zero chosen by mistake is refused at once with
// the import's alert; the device records stay as they were.
TEST_F(VoqFiles, ImportOfAFileThatIsNotRegularChangesNothing) {
  startOffline();
  fillProject();
  CALProgramState& state = programState();
  state.deviceSettingsSource = CALProgramState::settingsReadFromBox;
  // All five records are kept for comparison, because a loader that stopped halfway could have
  // replaced one and left the others.
  const voq_control control = state.currentControl;
  const voq_setup setup = state.currentSetup;
  const voq_inputs inputs = state.currentInputs;
  const voq_presets presets = state.currentPresets;
  const voq_calibration calibration = state.currentCalibration;
  for (const auto& special : testsupport::specialFiles()) {
    if (special.kind == testsupport::SpecialFile::folder) continue;  // no file chooser lists one
    SCOPED_TRACE(special.label);
    const std::string path = scratch.path(std::string(special.label) + ".voq");
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    ui->answerChooser(juce::File(path));
    ui->expectAlert("ERROR!",
                    "Could not read .voq file.\nError: the file is not a regular file.\n"
                    "Error: could not load config file.",
                    "OK");
    {
      // Opening a FIFO for reading blocks until someone writes to it, and /dev/zero has no end, so
      // an import that simply read the file would stall the test run. The inner block limits the
      // guard to the import itself.
      const testsupport::HangGuard guard("importing " + path);
      EXPECT_TRUE(run(C::importVoqCommand));
    }
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_EQ(state.deviceSettingsSource, CALProgramState::settingsReadFromBox);
    EXPECT_EQ(std::memcmp(&state.currentControl, &control, sizeof control), 0);
    EXPECT_EQ(std::memcmp(&state.currentSetup, &setup, sizeof setup), 0);
    EXPECT_EQ(std::memcmp(&state.currentInputs, &inputs, sizeof inputs), 0);
    EXPECT_EQ(std::memcmp(&state.currentPresets, &presets, sizeof presets), 0);
    EXPECT_EQ(std::memcmp(&state.currentCalibration, &calibration, sizeof calibration), 0);
  }
}

// ==== Mixer commands ====

class MixerCommands : public CommandRig {
 protected:
  // Runs before each test of this class and leaves an offline delegate with recognisable values in
  // the live record and an equal working state. Tests that need a box or a saved project build on
  // this.
  void SetUp() override {
    startOffline();
    ProjectState& live = programState().live;
    live.measurement.nchan_spk = 2;
    live.dsp.neq = 10;
    // Channels and cells are filled to their maximum although two channels and ten cells are in
    // use, so the reset test can look at channel 15 and cell 21 as well.
    for (int c = 0; c < DSP_MAX_CHANNELS; ++c) {
      live.dsp.gain_trim[c] = 1.0f + c;
      live.dsp.delay_trim[c] = 2.0f + c;
      live.dsp.polarity[c] = 1;
      for (int k = 0; k < DSP_MAX_EQ_CELLS; ++k) {
        live.dsp.eq_cells[c][k] = {5, 100.0f + k, 3.0f, 2.0f};
        // Cell k of every channel gets group k + 1, so cells with the same index belong together
        // across channels. No cell starts at 0, which is what a reset leaves.
        live.dsp.eq_grps[c][k] = k + 1;
      }
    }
    // No toggle of the reset covers the bass gain. The value is here to show that it stays at 4.0.
    live.dsp.bass_gain_dB = 4.0f;
    internals(*delegate).workingState = live;
  }

  // Answers "Reset Mixer" with the toggles set as given.
  void expectReset(bool gainDelay, bool equalizer, const char* button = "Continue") {
    // The callback runs later, while the command shows its dialog, so the toggle values are
    // captured by copy; references to the parameters would no longer be good by then.
    ui->expectAlert("Reset Mixer", "\n\n", button, [=](juce::Component* content) {
      // A fatal assertion inside a lambda leaves the lambda only. The command then goes on, with
      // the failure recorded.
      ASSERT_NE(dynamic_cast<ResetMixerDialog*>(content), nullptr);
      EXPECT_EQ(content->getWidth(), 248);
      EXPECT_EQ(content->getHeight(), 48);
      for (juce::Component* child : content->getChildren())
        if (auto* toggle = dynamic_cast<juce::Button*>(child)) {
          EXPECT_TRUE(toggle->getToggleState()) << "both start on";
          // A button whose text is not "Gain/Delay" is taken for the equalizer toggle. No
          // notification is sent, so the command has to read the toggles' state when the dialog
          // closes.
          toggle->setToggleState(toggle->getButtonText() == "Gain/Delay" ? gainDelay : equalizer,
                                 juce::dontSendNotification);
        }
    });
  }
};

// Goes through the four combinations of the two toggles and checks that each clears its own fields
// and leaves the other's alone. The samples lie at channels and cells beyond those in use.
TEST_F(MixerCommands, ResetClearsWhatItsTogglesChoose) {
  const DspParams before = programState().live.dsp;
  for (const bool gainDelay : {false, true})
    for (const bool equalizer : {false, true}) {
      SCOPED_TRACE(testing::Message() << "gain/delay " << gainDelay << ", equalizer " << equalizer);
      // A reference into the program state, so the checks after run() see what the command wrote.
      // Restoring it from the copy makes the combinations independent of each other.
      DspParams& live = programState().live.dsp;
      live = before;
      expectReset(gainDelay, equalizer);
      EXPECT_TRUE(run(C::resetMixerCommand));
      EXPECT_TRUE(announcedLast({3, 2}));
      // From SetUp(), channel 15 starts with a gain of 1 + 15 = 16 and channel 3 with a delay of 2
      // + 3 = 5.
      EXPECT_FLOAT_EQ(live.gain_trim[15], gainDelay ? 0.0f : 16.0f);
      EXPECT_FLOAT_EQ(live.delay_trim[3], gainDelay ? 0.0f : 5.0f);
      EXPECT_EQ(live.polarity[0], gainDelay ? 0 : 1);
      const EqCell& cell = live.eq_cells[15][21];
      // A cleared cell is not all zero: it has type 0 and gain 0 but 2000 Hz and Q 1. Kept, cell
      // 21 still has 100 + 21 = 121 Hz.
      EXPECT_EQ(cell.type, equalizer ? 0 : 5);
      EXPECT_FLOAT_EQ(cell.freq, equalizer ? 2000.0f : 121.0f);
      EXPECT_FLOAT_EQ(cell.gain, equalizer ? 0.0f : 3.0f);
      EXPECT_FLOAT_EQ(cell.qfct, equalizer ? 1.0f : 2.0f);
      EXPECT_EQ(live.eq_grps[7][4], equalizer ? 0 : 5);
      EXPECT_FLOAT_EQ(live.bass_gain_dB, 4.0f);
      // Once something was cleared, the working state must have followed the live record. With
      // both toggles off the live record has to be unchanged byte for byte.
      if (gainDelay || equalizer)
        EXPECT_EQ(std::memcmp(&internals(*delegate).workingState.dsp, &live, sizeof live), 0);
      else
        EXPECT_EQ(std::memcmp(&live, &before, sizeof live), 0);
    }

  programState().live.dsp = before;
  // Escape has to act as a cancel even though both toggles start on; taking it for Continue would
  // clear the whole mixer.
  ui->expectAlertKey("Reset Mixer", "\n\n", juce::KeyPress(juce::KeyPress::escapeKey));
  EXPECT_TRUE(run(C::resetMixerCommand));
  EXPECT_EQ(std::memcmp(&programState().live.dsp, &before, sizeof before), 0);

  internals(*delegate).comparisonActive = true;
  EXPECT_TRUE(run(C::resetMixerCommand)) << "no window while comparing";
  // The two pairs come from the cancelled reset and from the one refused while comparing. Both
  // announce although neither changed the mixer.
  EXPECT_EQ(announced(), (std::vector<int>{3, 2, 3, 2}));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(MixerCommands, ResetWithBothTogglesOffSendsNothingToTheBox) {
  // SetUp() has already made an offline delegate. It is released before the room and box are
  // built, so that the project opens with a new one.
  delegate.reset();
  buildRoom(1);
  openProject(1, 2);
  // Opening the project talks to the box. The log is emptied so that what it holds afterwards was
  // caused by the reset.
  box.clearLogs();
  listen();
  expectReset(false, false);
  run(C::resetMixerCommand);
  // The request log has to be empty, so not even a query may go out. The second half below shows
  // that a real reset does write, so this silence is not due to a lost connection.
  EXPECT_TRUE(box.requestLog().empty());

  // The trim is made non-zero first, so that clearing it is a real change which has to be written.
  programState().live.dsp.gain_trim[1] = 6.0f;
  expectReset(true, false);
  run(C::resetMixerCommand);
  EXPECT_FALSE(box.writeLog().empty()) << "the cleared trims reach the box";
}

// When the saved project has a preset active, two records have to be restored: the preset's values
// go to the current record, while the saved main configuration is held aside until the preset is
// left.
TEST_F(MixerCommands, RevertToSavedRestoresTheSavedProjectWithItsPreset) {
  CALProgramState& state = programState();
  state.saved = state.live;
  state.saved.main.preset = 3;
  // The preset has -7.0 and the main configuration 9.0, so the checks below can tell which of them
  // ended up where.
  state.saved.presets[3].gain_trim[0] = -7.0f;
  state.saved.dsp.gain_trim[0] = 9.0f;
  state.live.dsp.gain_trim[0] = 0.5f;
  internals(*delegate).hasProjectFile = true;

  run(C::revertToSavedCommand);
  EXPECT_TRUE(announcedLast({3, 2}));
  EXPECT_FLOAT_EQ(state.live.dsp.gain_trim[0], -7.0f) << "the active preset in the current record";
  EXPECT_FLOAT_EQ(state.mainConfiguration.gain_trim[0], 9.0f) << "the main configuration held aside";
  EXPECT_EQ(std::memcmp(&internals(*delegate).workingState, &state.live, sizeof state.live), 0);
  // The analysis views depend on the restored project, so the revert has to mark them for
  // redrawing.
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::distortion) &&
              delegate->analysisViewDirty(AnalysisTabs::overview) &&
              delegate->analysisViewDirty(AnalysisTabs::clarity));

  state.live.dsp.gain_trim[0] = 0.5f;
  internals(*delegate).comparisonActive = true;
  run(C::revertToSavedCommand);
  // The refused command still announces, though the live record keeps the 0.5 set just above.
  EXPECT_EQ(announced(), (std::vector<int>{3, 2}));
  EXPECT_FLOAT_EQ(state.live.dsp.gain_trim[0], 0.5f) << "untouched while comparing";
}

// What the audio callbacks read follows the reverted project at once.
TEST_F(MixerCommands, RevertToSavedPublishesThePlaybackSettings) {
  CALProgramState& state = programState();
  state.saved = state.live;
  state.saved.noise.volume_dB = -12.0f;
  state.saved.main.preset = 3;
  state.saved.presets[3].gain_dB = -5.0f;
  // take() reports whether something new was published since the last call. Emptying it here makes
  // the true result below proof that the revert published, not a leftover from the setup.
  state.testSignalSettings.take();  // what was published before

  run(C::revertToSavedCommand);
  // current() is what the last take() picked up, so the take has to come before the values are
  // read.
  ASSERT_TRUE(state.testSignalSettings.take());
  EXPECT_FLOAT_EQ(state.testSignalSettings.current().volumeDb, -12.0f);
  EXPECT_FLOAT_EQ(state.testSignalSettings.current().gainDb, -5.0f) << "the active preset's gain";
}

// With a preset active the command touches that preset, its copy in the working state and the
// current record. Other presets and the main configuration held aside keep their unsaved edits.
TEST_F(MixerCommands, RevertMixerWithAPresetRestoresOnlyThatPreset) {
  CALProgramState& state = programState();
  state.saved = state.live;
  // Preset p is saved with -1 - p, so preset 3 has -4. Another number after the revert would tell
  // which preset was taken by mistake.
  for (int p = 0; p < PROJECT_PRESETS; ++p) state.saved.presets[p].gain_trim[0] = -1.0f - p;
  state.saved.dsp.gain_trim[0] = 11.0f;
  state.live.main.preset = 3;
  state.live.presets[3].gain_trim[0] = 0.25f;
  state.live.presets[4].gain_trim[0] = 0.5f;
  state.mainConfiguration.gain_trim[0] = 0.75f;
  internals(*delegate).workingState = state.live;

  run(C::revertMixerCommand);
  EXPECT_TRUE(announcedLast({3, 2}));
  EXPECT_FLOAT_EQ(state.live.presets[3].gain_trim[0], -4.0f);
  EXPECT_FLOAT_EQ(internals(*delegate).workingState.presets[3].gain_trim[0], -4.0f);
  EXPECT_FLOAT_EQ(state.live.dsp.gain_trim[0], -4.0f);
  EXPECT_FLOAT_EQ(state.live.presets[4].gain_trim[0], 0.5f);
  EXPECT_FLOAT_EQ(state.mainConfiguration.gain_trim[0], 0.75f);

  // A preset of -1 means the main configuration, so the same command now restores saved.dsp with
  // its 11.0.
  state.live.main.preset = -1;
  run(C::revertMixerCommand);
  EXPECT_FLOAT_EQ(state.live.dsp.gain_trim[0], 11.0f);
  EXPECT_FLOAT_EQ(internals(*delegate).workingState.dsp.gain_trim[0], 11.0f);
}

// Without the lock the command toggles: the first press shows the saved record, the second brings
// the edits back. With the lock on it no longer comes back.
TEST_F(MixerCommands, BeforeAfterShowsTheSavedRecordAndComesBack) {
  CALProgramState& state = programState();
  state.live.main.preset = -1;  // the main configuration
  state.saved = state.live;
  state.saved.dsp.gain_trim[0] = -9.0f;
  state.saved.presets[3].gain_trim[0] = -3.0f;
  state.live.dsp.gain_trim[0] = 1.5f;
  internals(*delegate).workingState = state.live;
  internals(*delegate).hasProjectFile = true;
  // Kept apart from the program state, because the first press overwrites the live record and the
  // second has to restore exactly these bytes.
  const DspParams edited = state.live.dsp;
  auto ticked = [&] {
    juce::ApplicationCommandInfo info(C::beforeAfterCommand);
    delegate->getCommandInfo(C::beforeAfterCommand, info);
    return (info.flags & juce::ApplicationCommandInfo::isTicked) != 0;
  };

  run(C::beforeAfterCommand);
  EXPECT_TRUE(delegate->comparing() && ticked());
  EXPECT_EQ(std::memcmp(&state.live.dsp, &state.saved.dsp, sizeof edited), 0);
  EXPECT_EQ(std::memcmp(&internals(*delegate).workingState.dsp, &state.live.dsp, sizeof edited), 0);
  EXPECT_TRUE(announcedLast({3, 2}));
  run(C::beforeAfterCommand);
  EXPECT_FALSE(delegate->comparing() || ticked());
  EXPECT_EQ(std::memcmp(&state.live.dsp, &edited, sizeof edited), 0) << "back byte for byte";
  EXPECT_TRUE(announcedLast({3, 2}));

  // Locked, every press shows the saved record (of the active preset) again.
  state.live.main.lock = 1;
  state.live.main.preset = 3;
  // Three presses, because a toggle would already leave the comparison on the second.
  for (int press = 0; press < 3; ++press) {
    // The live record is altered before each press, so the match below shows that the saved preset
    // was copied again and not simply left in place.
    state.live.dsp.gain_trim[0] = 4.0f + press;
    run(C::beforeAfterCommand);
    EXPECT_TRUE(delegate->comparing() && ticked()) << press;
    EXPECT_EQ(std::memcmp(&state.live.dsp, &state.saved.presets[3], sizeof edited), 0) << press;
  }
}

// ==== Windows ====

TEST_F(MixerCommands, WindowCommandsShowTheirTab) {
  udpports::useFreeReceivePorts(*delegate);
  MainComponent main(*delegate);
  // Adds blank pages only until there are three tabs, so the indices 0 to 2 exist whatever the
  // component made itself. The last argument hands the new component to the tab bar, which deletes
  // it.
  for (const char* name : {"Measurement", "Tuning", "Testing"})
    if (main.getNumTabs() < 3) main.addTab(name, juce::Colours::white, new juce::Component(), true);
  ASSERT_EQ(delegate->mainComponent, &main);
  // The rows go through the tabs backwards, so each command has to move to a different tab from
  // the one before it.
  const struct {
    juce::CommandID command;
    int tab;
  } rows[] = {{C::showTestingCommand, 2}, {C::showCalibrationCommand, 1}, {C::showMeasurementCommand, 0}};
  for (const auto& row : rows) {
    EXPECT_TRUE(run(row.command));
    EXPECT_EQ(main.getCurrentTabIndex(), row.tab);
  }
  // The component is a local that is destroyed at the end of the test, while the delegate belongs
  // to the fixture and lives on. Without this line it would keep a dangling pointer.
  delegate->mainComponent = nullptr;
}

// ==== Report and About ====

// The cell menu's line reads the live record.
TEST_F(MixerCommands, CellLinesOfTheLiveRecord) {
  ProjectState& live = programState().live;
  setName(live.measurement.names_spk[0], "Left");
  setName(live.measurement.names_spk[1], "Right");
  // Group 1 now has three members, cell 0 of both channels and cell 4 of the second, so "Right" is
  // listed twice in the line below. The frequency is 100 + 4 = 104 Hz.
  live.dsp.eq_grps[1][4] = 1;  // beside cell 0 of both channels
  EXPECT_STREQ(delegate->formatEqLine(1, 4, true, false), "Bell  104Hz 3.0dB Q2.0 - Left Right Right");
  EXPECT_STREQ(delegate->formatEqLine(1, 4, false, false), "Bell  104Hz 3.0dB Q2.0");
  live.dsp.eq_cells[1][4].type = 0;
  // A cell of type 0 gives a null pointer and not an empty string, so callers have to check before
  // they use the text.
  EXPECT_EQ(delegate->formatEqLine(1, 4, true, true), nullptr);
}

TEST_F(MixerCommands, SaveReportRecordsTheTabsAndWritesTheReportWhereChosen) {
  ProjectState& live = programState().live;
  setName(live.measurement.names_spk[0], "Left");
  setName(live.measurement.names_spk[1], "Right");
  CalibrateLayoutComponent layout(*delegate);
  // Puts the page in a state that differs from the record, so the check on eq_pane_minimized shows
  // that saving the report copies the page's state into the project.
  layout.setMinimised(true);
  // The delegate gets a plain pointer to a local and does not own it, which is why it is cleared
  // at the end of the test.
  delegate->calibrateLayoutComponent = &layout;
  announced();  // the page's first view tab

  juce::File(scratch.path("reports")).createDirectory();
  const std::string path = scratch.path("reports/room.txt");
  ui->answerChooser(juce::File(path));
  EXPECT_TRUE(run(C::saveReportCommand));
  EXPECT_TRUE(announced().empty());
  EXPECT_EQ(live.gui.eq_pane_minimized, 1);
  EXPECT_EQ(lastDataFileDirectory(), juce::String(scratch.path("reports")));
  const std::string text = testsupport::readFile(path);
  // rfind() with position 0 can match at the very start only, so this tests how the report begins
  // without searching the rest.
  EXPECT_EQ(text.rfind("==================================================\n"
                       "          Signal Processing Per Channel\n",
                       0),
            0u);
  // The second channel has the values of index 1 from SetUp(): gain 1 + 1 = 2, delay 2 + 1 = 3 and
  // polarity on. The heading counts the ten cells in use, not the maximum that was filled.
  EXPECT_NE(text.find("============= Right =============\nGain: 2.0 dB\nDelay: 3.0 ms\nPolarity: On\n"
                      "10 Equalizers:\n    Bell  100Hz 3.0dB Q2.0\n"),
            std::string::npos);

  // A name typed without extension gets ".txt".
  ui->answerChooser(juce::File(scratch.path("reports/notes")));
  EXPECT_TRUE(run(C::saveReportCommand));
  // The text equals that of the first report, so saving recorded nothing that would alter a second
  // one.
  EXPECT_EQ(testsupport::readFile(scratch.path("reports/notes.txt")), text);
  EXPECT_FALSE(juce::File(scratch.path("reports/notes")).exists());

  // A folder that cannot be written into: /proc.
  ui->answerChooser(juce::File("/proc/voq-room.txt"));
  ui->expectAlert("An error occurred while saving the report.\n",
                  "Please try to save again in a different directory.", "OK");
  EXPECT_TRUE(run(C::saveReportCommand));
  EXPECT_FALSE(juce::File("/proc/voq-room.txt").exists());
  EXPECT_EQ(lastDataFileDirectory(), juce::String(scratch.path("reports"))) << "not the failed save's folder";
  delegate->calibrateLayoutComponent = nullptr;
}

TEST(AboutBox, ShowsTheApplicationsNameAndVersion) {
  testsupport::ScriptedUiForTest ui;
  // The application object is declared before the delegate, so it exists when the command asks for
  // the name and version, and it outlives the delegate, since locals are destroyed in reverse
  // order.
  CalibrationToolApplication application;
  CALDelegate delegate;
  ui->expectAlert("VOQ Calibration", "*", "Close");
  EXPECT_TRUE(delegate.perform(juce::ApplicationCommandTarget::InvocationInfo(C::aboutCommand)));
  ASSERT_EQ(ui->shown().size(), 1u);
  // The version is written out here, so a change of the program's version has to be made in this
  // line too.
  EXPECT_TRUE(ui->shown()[0].message.endsWith("Version 9.0.0"));
  EXPECT_EQ(ui->shown()[0].buttons, juce::StringArray{"Close"});
}

}  // namespace
