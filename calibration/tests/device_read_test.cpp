// The project the controller starts with: read from the simulated box, or
// offline with the loudspeakers the user chooses; the sound devices it
// remembers.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "controller_rig.h"
#include "project_file.h"
#include "testsupport/scratch.h"
#include "widgets/loudspeaker_setup_dialog_full.h"
#include "widgets/loudspeaker_setup_dialog_list.h"

namespace {

// The tests call readFromVOQ() and check the state it leaves: the live and saved project, the copy
// of what the box holds, the records in box format and the source the settings came from. A
// connected box is described by a persona, changed where needed before it connects. The offline
// tests remove the box and choose the model themselves. The model and playrec_init() come before
// the read, because the read also lists the sound devices and picks those named in the
// preferences. Whole records are compared byte by byte.
bool sameBytes(const void* a, const void* b, size_t size) { return std::memcmp(a, b, size) == 0; }

// The project-file sections of a state, as the reviewed golden file holds them.
std::string projectText(const ProjectState& state) {
  // The memory stream sets the pointer and the size when it is flushed or closed, so the string is
  // built after fclose(). The buffer then belongs to this function, which frees it.
  char* text = nullptr;
  size_t size = 0;
  FILE* file = open_memstream(&text, &size);
  // The settings come before the mixer, the order in which the golden file has them.
  EXPECT_EQ(writeProjectSettings(state, file), 0);
  EXPECT_EQ(writeProjectMixer(state, file), 0);
  std::fclose(file);
  std::string result(text, size);
  std::free(text);
  return result;
}

std::vector<std::string> loudspeakerNames(const MeasurementSettings& m) {
  std::vector<std::string> names;
  // Only the channels in use are listed; the array may hold more names than that.
  for (int i = 0; i < m.nchan_spk; ++i) names.emplace_back(m.names_spk[i]);
  return names;
}

// The requests of the box's log, report bytes only.
std::vector<std::array<uint8_t, 65>> reports(const std::vector<sim::RequestRecord>& log) {
  // Keeping just the report bytes makes two logs comparable even when the rest of their records
  // differs.
  std::vector<std::array<uint8_t, 65>> result;
  for (const auto& record : log) result.push_back(record.report);
  return result;
}

class DeviceRead : public ControllerRig {
 protected:
  void connectVoq08(const sim::Persona& persona) {
    connectAs(persona);
    delegate->useModel(VOQ_MODEL_VOQ08A);
  }
};

// VOQ08A on firmware 4.0.1 with its default records and format "5-I" with a
// subwoofer.
TEST_F(DeviceRead, StartsWithTheBoxsProject) {
  connectVoq08(sim::defaultPersona(VOQ_MODEL_VOQ08A));
  playrec_init();
  // Requests made while connecting are dropped, so the log starts with the read itself.
  box.clearLogs();
  delegate->readFromVOQ();
  const CALProgramState& state = programState();

  // The format, then the five reads in order: the same requests as the
  // library's readers make one after another.
  const auto readLog = reports(box.requestLog());
  box.clearLogs();
  voq_speaker_format format;
  voq_calibration calibration;
  voq_control control;
  voq_setup setup;
  voq_inputs inputs;
  voq_presets presets;
  voq_device* device = state.deviceHandle;
  ASSERT_EQ(voq_get_speaker_format(device, &format), VOQ_OK);
  ASSERT_EQ(voq_get_calibration(device, &calibration), VOQ_OK);
  ASSERT_EQ(voq_get_control(device, &control), VOQ_OK);
  ASSERT_EQ(voq_get_setup(device, &setup), VOQ_OK);
  ASSERT_EQ(voq_get_inputs(device, &inputs), VOQ_OK);
  ASSERT_EQ(voq_get_presets(device, &presets), VOQ_OK);
  EXPECT_EQ(readLog, reports(box.requestLog()));
  EXPECT_EQ(count("task", "Reading data from VOQ..."), 1);

  // The start leaves an unmodified project: live equals saved, and the mixer equals the copy of
  // what the box holds, so there is nothing to save or send.
  EXPECT_TRUE(sameBytes(&state.live, &state.saved, sizeof state.live));
  EXPECT_TRUE(sameBytes(&state.deviceCopy, &state.live.dsp, sizeof state.deviceCopy));
  EXPECT_EQ(state.live.dsp.neq, 10);
  EXPECT_EQ(internals(*delegate).workingState.dsp.neq, 10);
  EXPECT_EQ(state.deviceSettingsSource, CALProgramState::settingsReadFromBox);
  EXPECT_EQ(loudspeakerNames(state.live.measurement),
            (std::vector<std::string>{"FL", "FR", "FC", "RL", "RR", "SUB"}));
  EXPECT_EQ(state.live.measurement.bm_xo_spk, 2);
  // The text comparison covers the remaining settings and mixer values that are not checked one by
  // one here.
  EXPECT_EQ(
      testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/calibration/tests/golden/startup_voq08a.ini"),
      projectText(state.live));
}

// Cells of the Linkwitz-Riley 24 dB/oct types, which the box lacks, are sent
// as two 12 dB/oct passes and come back as those.
TEST_F(DeviceRead, BoxValuesAsTheMixerRecord) {
  sim::Persona persona = sim::defaultPersona(VOQ_MODEL_VOQ08A);
  // The mixer has its own off value: -20.1 dB in the box must be read as -120 dB.
  persona.settings.calibration.outputs[1].gain_dB = -20.1f;  // the box's off value
  connectVoq08(persona);
  playrec_init();
  delegate->readFromVOQ();
  // A reference into the live project, so it first takes the cells to be sent and then shows what
  // the second read brought back.
  DspParams& dsp = programState().live.dsp;
  // A filter of two sections fills two neighbouring cells, the second with the next higher type
  // number. The pair 24 and 25 is expected back as type 1 twice, and 32 and 33 as type 2 twice.
  // The pair 20 and 21 is one the box can hold, so it returns unchanged.
  dsp.eq_cells[2][0] = {24, 120.0f, 0.0f, 0.71f};  // "Low Pass Lw-R (24dB/oct)" and its B section
  dsp.eq_cells[2][1] = {25, 120.0f, 0.0f, 0.71f};
  dsp.eq_cells[3][4] = {32, 40.0f, 0.0f, 0.71f};  // "High Pass Lw-R (24dB/oct)" and its B section
  dsp.eq_cells[3][5] = {33, 40.0f, 0.0f, 0.71f};
  dsp.eq_cells[4][2] = {20, 900.0f, 2.0f, 1.0f};  // "Low Pass (18dB/oct)" and its B section
  dsp.eq_cells[4][3] = {21, 900.0f, 2.0f, 1.0f};
  delegate->sendToVOQ(false);
  delegate->readFromVOQ();

  EXPECT_EQ(dsp.gain_trim[1], -120.0f);
  EXPECT_EQ(dsp.eq_cells[2][0].type, 1);
  EXPECT_EQ(dsp.eq_cells[2][0].freq, 120.0f);
  EXPECT_EQ(dsp.eq_cells[2][1].type, 1);
  EXPECT_EQ(dsp.eq_cells[3][4].type, 2);
  EXPECT_EQ(dsp.eq_cells[3][5].type, 2);
  EXPECT_EQ(dsp.eq_cells[4][2].type, 20);
  EXPECT_EQ(dsp.eq_cells[4][3].type, 21);
  // No warning: what was sent came back as valid pairs, with nothing to remove.
  EXPECT_EQ(count("alert", "WARNING!"), 0);
}

TEST_F(DeviceRead, ALoneFirstSectionStartsOffAndIsRepaired) {
  sim::Persona persona = sim::defaultPersona(VOQ_MODEL_VOQ08A);
  // Types 11 and 16 each need their second section in the next cell. Here that cell does not hold
  // it, in two different outputs and positions, so both cells must be switched off.
  persona.settings.calibration.outputs[0].eq[0] = {11, 200.0f, 3.0f, 1.0f};  // "Low Shelving (24dB/oct)"
  persona.settings.calibration.outputs[1].eq[3] = {16, 5000.0f, -2.0f, 1.0f};
  connectVoq08(persona);
  playrec_init();
  // One alert covers both cells; it does not appear once for each.
  ui->expectAlert("WARNING!", "Removed invalid EQs in VOQ.", "OK");
  box.clearLogs();
  delegate->readFromVOQ();

  const CALProgramState& state = programState();
  EXPECT_EQ(state.live.dsp.eq_cells[0][0].type, 0);
  EXPECT_EQ(state.live.dsp.eq_cells[1][3].type, 0);
  EXPECT_EQ(count("alert", "WARNING!"), 1);
  // The copy of the box's mixer has to follow the repair, or the start would already show a
  // difference between project and box.
  EXPECT_TRUE(sameBytes(&state.deviceCopy, &state.live.dsp, sizeof state.deviceCopy));
  // The repair is sent: both cells are Off in the box.
  EXPECT_EQ(box.value(6, 0, {0, 0}).back(), 0);
  // The type is the last byte of a stored cell, and 0 is Off.
  EXPECT_EQ(box.value(6, 0, {1, 3}).back(), 0);
  // The calibration is read again after the repair: its cell count twice.
  int cellCountReads = 0;
  // Each comparison adds one or nothing. A request counts when it names group 6, index 2, the cell
  // count read at the start of a calibration read.
  for (const auto& record : box.requestLog())
    cellCountReads += record.report[1] == 6 && record.report[2] == 2;
  EXPECT_EQ(cellCountReads, 2);
}

// A box that reports another number of cells is let go, and the start goes
// on offline.
TEST_F(DeviceRead, ABoxWithAnotherCellCountIsLetGo) {
  sim::Persona persona = sim::defaultPersona(VOQ_MODEL_VOQ08A);
  // The program works with ten cells for each output, so eight cannot be used.
  persona.settings.calibration.num_eq = 8;
  connectVoq08(persona);
  playrec_init();
  box.clearLogs();
  testing::internal::CaptureStdout();
  delegate->readFromVOQ();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "But, NEQ is wrong!\n");

  const CALProgramState& state = programState();
  EXPECT_FALSE(state.connected());
  const auto writes = box.writeLog();
  // The last write before the box is let go clears its session flag at group 2, index 20.
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().group, 2);
  EXPECT_EQ(writes.back().index, 20);
  EXPECT_EQ(writes.back().payload[0], 0);
  EXPECT_EQ(state.deviceSettingsSource, CALProgramState::noDeviceSettings);
  // The number of cells comes from the model's defaults, not from the eight the box reported. The
  // project is complete and counts as saved, as after any other start.
  EXPECT_EQ(state.live.dsp.neq, 10);
  voq_calibration defaults{};
  voq_calibration_defaults(&defaults, VOQ_MODEL_VOQ08A);
  EXPECT_TRUE(sameBytes(&defaults, &state.currentCalibration, sizeof defaults));
  EXPECT_TRUE(sameBytes(&state.live, &state.saved, sizeof state.live));
}

// A read the library refuses (a stored cell type of 33) goes to the
// device-error dialog; going offline continues with the offline steps.
TEST_F(DeviceRead, AFailedReadGoesOfflineWithTheModelsDefaults) {
  connectVoq08(sim::defaultPersona(VOQ_MODEL_VOQ08A));
  // The bad type is put straight into the box's memory after connecting, so the fault is first met
  // while the calibration is being read.
  box.setValue(6, 0, {3, 4}, {0xE8, 0x03, 100, 0, 0x80, 0x07, 33});  // 1000 Hz, Q 1, 0 dB, type 33
  playrec_init();
  ui->expectAlert(deviceErrorTitle, deviceErrorMessage, "Go to Offline Mode");
  delegate->readFromVOQ();

  const CALProgramState& state = programState();
  EXPECT_FALSE(state.connected());
  // The read never finished, so no settings count as the box's, even though its loudspeaker setup
  // was already received and is kept below.
  EXPECT_EQ(state.deviceSettingsSource, CALProgramState::noDeviceSettings);
  EXPECT_EQ(state.live.dsp.neq, 10);
  voq_calibration defaults{};
  voq_calibration_defaults(&defaults, VOQ_MODEL_VOQ08A);
  EXPECT_TRUE(sameBytes(&defaults, &state.currentCalibration, sizeof defaults));
  EXPECT_EQ(loudspeakerNames(state.live.measurement),
            (std::vector<std::string>{"FL", "FR", "FC", "RL", "RR", "SUB"}));  // the box's setup, read before
  EXPECT_TRUE(sameBytes(&state.live, &state.saved, sizeof state.live));
}

// "Retry" reads again from the box opened anew.
TEST_F(DeviceRead, RetryReadsAgain) {
  connectVoq08(sim::defaultPersona(VOQ_MODEL_VOQ08A));
  sim::Fault lost = sim::Fault::onAddress(sim::FaultKind::NoReply, 6, 2);
  // The fault is used up by the first read, so the one after "Retry" gets its answers.
  lost.times = 4;  // every attempt of the first cell-count read
  box.injectFault(lost);
  playrec_init();
  ui->expectAlert(deviceErrorTitle, deviceErrorMessage, "Retry");
  delegate->readFromVOQ();

  // The progress task is shown once for the failed read and once for the repeated one.
  EXPECT_EQ(count("task", "Reading data from VOQ..."), 2);
  EXPECT_TRUE(programState().connected());
  EXPECT_EQ(programState().deviceSettingsSource, CALProgramState::settingsReadFromBox);
}

// ==== Offline ====

class OfflineRead : public DeviceRead {
 protected:
  // The box is removed before any test body runs, so no read can reach it.
  OfflineRead() { box.setPresence(sim::Presence::Absent); }

  // Builds the library's defaults for the model and compares them with the calibration and setup
  // the program holds. Offline these take the place of what the box would have sent.
  void expectDefaultRecords(int model) {
    voq_calibration calibration{};
    voq_calibration_defaults(&calibration, model);
    voq_setup setup{};
    voq_setup_defaults(&setup, model);
    EXPECT_TRUE(sameBytes(&calibration, &programState().currentCalibration, sizeof calibration));
    EXPECT_TRUE(sameBytes(&setup, &programState().currentSetup, sizeof setup));
  }
};

TEST_F(OfflineRead, TwoOutputsNeedNoDialog) {
  // With no box to ask, the model has to be given; its number of outputs decides whether a dialog
  // appears and which one.
  delegate->useModel(VOQ_MODEL_VOQ02A);
  playrec_init();
  delegate->readFromVOQ();
  EXPECT_TRUE(ui->shown().empty());
  const ProjectState& live = programState().live;
  EXPECT_EQ(loudspeakerNames(live.measurement), (std::vector<std::string>{"FL", "FR"}));
  EXPECT_EQ(live.measurement.chmap_spk[0], 0);
  EXPECT_EQ(live.measurement.chmap_spk[1], 1);
  // Bits 0 and 1: both loudspeakers are included.
  EXPECT_EQ(live.main.spk_include, 3u);
  // There is no subwoofer in this setup, and -1 stands for that; the setups with one have 2 here.
  EXPECT_EQ(live.measurement.bm_xo_spk, -1);
  EXPECT_EQ(programState().deviceSettingsSource, CALProgramState::noDeviceSettings);
  expectDefaultRecords(VOQ_MODEL_VOQ02A);
  EXPECT_TRUE(sameBytes(&live, &programState().saved, sizeof live));
  EXPECT_TRUE(sameBytes(&live.dsp, &internals(*delegate).workingState.dsp, sizeof live.dsp));
}

TEST_F(OfflineRead, FourOutputsChooseFromTheList) {
  delegate->useModel(VOQ_MODEL_VOQ04A);
  playrec_init();
  ui->expectAlert("Choose Loudspeaker Setup", "See Chapter 6 of the Owner's Manual", "Continue",
                  [](juce::Component* content) {
                    // This function runs on the dialog's content while it is open, so the choice
                    // is in place before "Continue" closes it.
                    auto* list = dynamic_cast<VOQLoudspeakerSetupDialogList*>(content);
                    ASSERT_NE(list, nullptr);
                    EXPECT_EQ(list->getWidth(), 322);
                    EXPECT_EQ(list->getHeight(), 56);
                    // The list opens on "2", so a result of "3.1" can only come from the selection
                    // made here.
                    EXPECT_EQ(list->setupBox().getText(), "2");
                    list->setupBox().setSelectedId(7);  // "3.1"
                  });
  delegate->readFromVOQ();
  const auto shown = ui->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].buttons, juce::StringArray{"Continue"});
  const ProjectState& live = programState().live;
  EXPECT_EQ(loudspeakerNames(live.measurement), (std::vector<std::string>{"FL", "FR", "FC", "SUB"}));
  EXPECT_EQ(live.measurement.bm_xo_spk, 2);
  // Bit 3 marks the fourth loudspeaker, SUB.
  EXPECT_EQ(live.measurement.subs, 0x8u);
  expectDefaultRecords(VOQ_MODEL_VOQ04A);
}

TEST_F(OfflineRead, EightAndSixteenOutputsChooseFromEveryFormat) {
  for (const int model : {VOQ_MODEL_VOQ08A, VOQ_MODEL_VOQ16A}) {
    SCOPED_TRACE(model);
    delegate->useModel(model);
    playrec_init();
    // Declared inside the loop so that each model has to set it again. The function below holds a
    // reference to it, which stays valid because the dialog is answered during the read in the
    // same pass.
    bool full = false;
    ui->expectAlert("Choose Loudspeaker Setup", "See Chapter 6 of the Owner's Manual", "Continue",
                    [&full](juce::Component* content) {
                      full = dynamic_cast<VOQLoudspeakerSetupDialogFull*>(content) != nullptr;
                    });
    delegate->readFromVOQ();
    EXPECT_TRUE(full);
    // Nothing was changed in the dialog, so its initial choice of two loudspeakers applies.
    EXPECT_EQ(loudspeakerNames(programState().live.measurement), (std::vector<std::string>{"FL", "FR"}));
    expectDefaultRecords(model);
  }
}

// ==== Sound devices ====

TEST_F(OfflineRead, RemembersTheSoundDevicesByName) {
  // Each device has a name and its numbers of inputs and outputs; the last two values are the
  // default input and output. "Speakers" has no inputs, which leaves three in the input list and
  // four in the output list.
  card.setDevices({{"Twin", 2, 2}, {"Default", 2, 2}, {"Twin", 4, 4}, {"Speakers", 0, 8}}, 1, 1);
  // No device has this name, so the default input must be taken instead. The output name occurs
  // twice, and the match must be the later one, at index 2.
  preferences.setValue(CALPreferences::soundInputKey, "Gone");
  preferences.setValue(CALPreferences::soundOutputKey, "Twin");
  preferences.setValue(CALPreferences::soundOutputHpKey, "Speakers");
  delegate->useModel(VOQ_MODEL_VOQ02A);
  playrec_init();
  delegate->readFromVOQ();

  const ProjectState& live = programState().live;
  EXPECT_EQ(live.n_input_devices, 3);
  EXPECT_STREQ(live.output_device_names[3], "Speakers");
  const MeasurementSettings& m = live.measurement;
  EXPECT_EQ(m.input_list_index, 1);  // the default input
  EXPECT_EQ(m.input_device_index, 1);
  EXPECT_EQ(m.output_list_index, 2);  // the later "Twin"
  EXPECT_EQ(m.output_device_index, 2);
  EXPECT_EQ(m.headphone_list_index, 3);
  EXPECT_EQ(m.headphone_device_index, 3);
  EXPECT_EQ(live.ir_origin_ms, -20);
}

TEST_F(OfflineRead, ChosenSoundDevicesAreKeptByName) {
  // "Mic" has no outputs, so the output list is "Duplex", "Phones". List positions and device
  // numbers thus differ: "Phones" is at position 1 but is device 2.
  card.setDevices({{"Mic", 2, 0}, {"Duplex", 2, 2}, {"Phones", 0, 4}}, 1, 1);
  delegate->useModel(VOQ_MODEL_VOQ02A);
  playrec_init();
  delegate->readFromVOQ();

  // A copy of the working block, edited as a dialog would do it and handed over as a whole.
  MeasurementSettings chosen = internals(*delegate).workingState.measurement;
  chosen.input_list_index = 0;      // "Mic", input list position 0
  chosen.output_list_index = -1;    // unchanged device
  chosen.headphone_list_index = 1;  // "Phones", output list position 1
  // A device number that does not exist. The call must go by list positions and ignore this one,
  // which is why the output device stays 1 below.
  chosen.output_device_index = 77;
  delegate->selectSoundDevices(chosen);

  const MeasurementSettings& live = programState().live.measurement;
  EXPECT_EQ(live.input_device_index, 0);
  EXPECT_EQ(live.headphone_device_index, 2);
  EXPECT_EQ(live.output_device_index, 1);
  // The working block takes the chosen positions and the live devices.
  const MeasurementSettings& working = delegate->working().measurement;
  EXPECT_EQ(working.input_device_index, 0);
  EXPECT_EQ(working.output_device_index, 1);
  EXPECT_EQ(working.headphone_device_index, 2);
  // The position is taken over as chosen, even though -1 names no entry; the device number beside
  // it comes from the live project.
  EXPECT_EQ(working.output_list_index, -1);
  EXPECT_EQ(preferences.getValue(CALPreferences::soundInputKey), "Mic");
  // An unchanged output is not written to the preferences, so no name is stored that the user did
  // not choose.
  EXPECT_FALSE(preferences.containsKey(CALPreferences::soundOutputKey));
  EXPECT_EQ(preferences.getValue(CALPreferences::soundOutputHpKey), "Phones");
}

}  // namespace
