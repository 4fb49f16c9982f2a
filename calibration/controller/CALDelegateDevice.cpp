/*
 * Keeps the program's mixer record and the connected box in step, and brings both to a defined
 * state at start-up. readFromVOQ resets the project, settles the loudspeaker format, then either
 * reads the box or takes the defaults of an offline model; both ways pass through
 * convertDeviceEqTypes, which turns the device records into the live mixer record. sendToVOQ goes
 * the other way and writes what differs from deviceCopy, the last state the box is known to hold.
 * A failed transfer leads to showDeviceError, which ends either with a box to retry on or offline,
 * so the loops here test connected() again on each pass.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CALDelegate.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "DeviceSend.h"
#include "DeviceSession.h"
#include "MinimisedMixer.h"
#include "MixerPane.h"
#include "ProgramWindows.h"
#include "UnsavedChanges.h"
#include "device_calibration.h"
#include "eq_disable.h"
#include "loudspeaker_list.h"
#include "project_fitting.h"
#include "room_levels.h"
#include "startup_project.h"
#include "ui/services.h"
#include "ui/text.h"
#include "voq.h"
#include "widgets/loudspeaker_setup_panel.h"

// ==== Sending ====

namespace {

// One pass over the fields that differ between the live mixer record and deviceCopy. It returns
// the library's result and leaves any retry to sendToVOQ.
int sendOnce(CALProgramState& state) {
  return sendChangedFields(state.deviceHandle, state.live.dsp, state.deviceCopy, state.live.measurement,
                           state.currentCalibration);
}

// The same pass on a worker thread behind "Sending data to VOQ...".
int sendOnceWithProgress(CALProgramState& state) {
  class MyTask final : public ui::ProgressTask {
   public:
    explicit MyTask(CALProgramState& s)
        : ProgressTask("Sending data to VOQ...", false, false, 10000), state(s) {}
    void run() override {
      setProgress(-1.0);
      result = sendOnce(state);
    }
    CALProgramState& state;
    int result = VOQ_OK;
  };
  // The task lives on this stack frame and its result is read right after runThread, so runThread
  // has to block until run() has finished.
  MyTask task(state);
  task.runThread(juce::Thread::Priority::normal);
  return task.result;
}

}  // namespace

// Does nothing offline. Otherwise the live mixer record is lent to the send: it holds the version
// meant for the box while the loop runs and gets its own values back at the end.
void CALDelegate::sendToVOQ(bool withProgress) {
  CALProgramState& state = programState();
  if (!state.connected()) return;
  state.sendBackup = state.live.dsp;
  DspParams sent = state.live.dsp;
  // Done on a copy, so cells the user has disabled are switched off in the box while their
  // settings survive in sendBackup.
  switchOffDisabledEqCells(sent, state.live);
  state.live.dsp = sent;

  // The live record carries what is sent until the send ends; a retry
  // writes again everything that differs from what the box last took.
  while (state.connected()) {
    if ((withProgress ? sendOnceWithProgress(state) : sendOnce(state)) == VOQ_OK) {
      // Moves on only after a complete pass. After a failure deviceCopy keeps its older state, so
      // the next pass still sees the unsent differences.
      state.deviceCopy = state.live.dsp;
      break;
    }
    // Returns with a box connected again or in offline mode. In the first case the loop sends once
    // more, in the second its condition ends it.
    showDeviceError();
  }
  // Reached after a success and after a move to offline mode alike, so the disabled cells come
  // back in both cases.
  state.live.dsp = state.sendBackup;
}

// ==== Reading the box at start-up ====

namespace {

constexpr int kDeviceCellCount = 10;

// The model whose defaults an offline program of this type takes.
int offlineModelOf(int softwareType) {
  switch (softwareType) {
    case 2000:
      return VOQ_MODEL_VOQ02A;
    case 4000:
      return VOQ_MODEL_VOQ04A;
    case 8000:
      return VOQ_MODEL_VOQ08A;
    case 16000:
      return VOQ_MODEL_VOQ16A;
    default:
      return 0;
  }
}

// The five reads of the box's settings, stopping at the first failure.
class ReadTask final : public ui::ProgressTask {
 public:
  ReadTask() : ProgressTask("Reading data from VOQ...", false, false, 10000) {}

  // Runs on the task's thread and shows no dialog; the caller looks at result afterwards. The
  // records are overwritten in place, so after a failure some may be new and others old, and the
  // caller repeats all five reads.
  void run() override {
    setProgress(-1.0);
    CALProgramState& state = programState();
    voq_device* device = state.deviceHandle;
    result = voq_get_calibration(device, &state.currentCalibration);
    if (result == VOQ_OK) result = voq_get_control(device, &state.currentControl);
    if (result == VOQ_OK) result = voq_get_setup(device, &state.currentSetup);
    if (result == VOQ_OK) result = voq_get_inputs(device, &state.currentInputs);
    if (result == VOQ_OK) result = voq_get_presets(device, &state.currentPresets);
  }

  int result = VOQ_OK;
};

// Offline the user chooses the loudspeakers: the list of ready-made set-ups
// on the 4-output model, every format on the 8- and 16-output models, the
// two front loudspeakers on the 2-output model.
voq_speaker_format chooseOfflineSetup(int softwareType) {
  voq_speaker_format format{};
  if (softwareType == 2000) {
    // Each map is a bit mask with one bit per output: front left gets 1 (bit 0) and front right
    // gets 2 (bit 1). No dialog is needed for this model.
    format.fl_map = 1u << 0;
    format.fr_map = 1u << 1;
    return format;
  }
  // The panel must outlive the ask() call, since the alert holds only a plain pointer to its
  // component and the choice is read from the panel's dialog afterwards.
  const LoudspeakerSetupPanel panel = makeLoudspeakerSetupPanel(offlineModelOf(softwareType), format,
                                                                MultiselectComboBox::Variant::calibration);
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "Choose Loudspeaker Setup";
  alert.message = "See Chapter 6 of the Owner's Manual";
  alert.buttons = {{"Continue", 1, {}}};
  alert.content = panel.component.get();
  ui::ask(alert);
  panel.dialog->getSpeakerFormat(format);
  return format;
}

// The last position in the list whose name is the remembered one, else the
// last position of the default device; -1 when neither is listed.
int32_t chooseListPosition(const char (*names)[PROJECT_DEVICE_NAME_SIZE], const PlayrecDeviceList& list,
                           const juce::String& remembered) {
  // The scanned list may be longer than the name table, so the search stops at the slots that have
  // a name.
  const int count = std::min<int>(list.count, PROJECT_DEVICE_SLOTS);
  int32_t position = -1;
  // There is no break, so a later match replaces an earlier one: with the names A, B, A and A
  // remembered, the result is 2.
  for (int i = 0; i < count; ++i)
    if (remembered == ui::textFromField(names[i])) position = i;
  if (position >= 0) return position;
  for (int i = 0; i < count; ++i)
    if (list.entries[i].device == list.default_device) position = i;
  return position;
}

// Turns a position in a scanned list into the sound library's own device number. The two can
// differ, so the project keeps both; position -1 stays -1.
int32_t deviceAt(const PlayrecDeviceList& list, int32_t position) {
  return position >= 0 ? list.entries[position].device : -1;
}

// The devices remembered in the preferences, in the scanned lists.
void chooseSoundDevices(ProjectState& project) {
  // The names compared here come from the project and the device numbers from the scanned lists,
  // which is why readFromVOQ calls this after its rescan.
  const PlayrecDeviceList& inputs = *playrec_input_devices();
  const PlayrecDeviceList& outputs = *playrec_output_devices();
  const CALPreferences* preferences = getPreferences();
  const auto remembered = [preferences](const char* key) {
    return preferences ? preferences->getValue(key) : juce::String();
  };
  MeasurementSettings& m = project.measurement;
  m.input_list_index =
      chooseListPosition(project.input_device_names, inputs, remembered(CALPreferences::soundInputKey));
  m.output_list_index =
      chooseListPosition(project.output_device_names, outputs, remembered(CALPreferences::soundOutputKey));
  // Headphones are looked up among the outputs too, under a preference of their own, so both
  // settings may name the same device.
  m.headphone_list_index =
      chooseListPosition(project.output_device_names, outputs, remembered(CALPreferences::soundOutputHpKey));
  m.input_device_index = deviceAt(inputs, m.input_list_index);
  m.output_device_index = deviceAt(outputs, m.output_list_index);
  m.headphone_device_index = deviceAt(outputs, m.headphone_list_index);
}

void validateDeviceRecords(CALProgramState& state) {
  // Each record is passed as source and as target, so it is corrected in place.
  voq_calibration_validate(&state.currentCalibration, &state.currentCalibration);
  voq_control_validate(&state.currentControl, &state.currentControl);
  voq_setup_validate(&state.currentSetup, &state.currentSetup, state.deviceRecord.version.model_code);
  voq_inputs_validate(&state.currentInputs, &state.currentInputs, VOQ_MAX_PRESETS);
  voq_presets_validate(&state.currentPresets, &state.currentPresets);
}

// A box that reports another cell count than the mixer works with is let
// go: the session flag is cleared as on every close, and the start goes on
// offline.
void disconnectForCellCount(CALProgramState& state) {
  std::printf("But, NEQ is wrong!\n");
  // The flag has to be cleared while the handle is still open, hence before closeDevice.
  if (deviceKeepsSessionFlag(*state.deviceHandle)) voq_set_session_flag(state.deviceHandle, 0);
  closeDevice();
  if (ProgramWindows* windows = getProgramWindows(); windows && state.mainWindow)
    windows->updateWindowTitle(*state.mainWindow, false);
}

}  // namespace

// Puts the control, setup, input and preset records at the model's defaults. The calibration
// record is not touched here; readFromVOQ fills it, from the box or with defaults.
void CALDelegate::useModel(int modelCode) {
  CALProgramState& program = programState();
  softwareType = softwareTypeForModel(modelCode);
  program.currentModelCode = modelCode;
  program.deviceSettingsSource = CALProgramState::noDeviceSettings;
  voq_control_defaults(&program.currentControl);
  voq_setup_defaults(&program.currentSetup, modelCode);
  voq_inputs_defaults(&program.currentInputs, modelCode);
  voq_presets_defaults(&program.currentPresets);
}

// The order matters: the reset project comes first, then the loudspeaker format, then the list
// built from that format, and only then the live record, whose channel count and measurement
// settings the conversion of the box's cells relies on.
void CALDelegate::readFromVOQ() {
  CALProgramState& state = programState();

  hasProjectFile = false;
  showVerification = false;
  verificationCurveCount = 0;
  std::fill(std::begin(viewLevelOffsetDb), std::end(viewLevelOffsetDb), 0.0f);
  headAngles.publish({});
  // Swapping with an empty temporary gives the memory back, which clear() would not do.
  std::vector<float>().swap(state.timeResponses);
  std::memset(static_cast<void*>(&state.live), 0, sizeof state.live);
  std::memset(static_cast<void*>(&state.saved), 0, sizeof state.saved);
  resetToStartupProject(workingState, softwareType);
  computeRoomLevelsDb(workingState.dsp, workingState.measurement.sfreq_Hz, roomLevelsDb);
  rescanSoundDevices(testSignalPlaying || bufferPlaying, workingState);
  workingState.ir_origin_ms = -20;
  chooseSoundDevices(workingState);

  // Repeats until a format is settled. When a read fails and the user goes offline in the error
  // dialog, the next pass finds no connection and asks for the set-up instead, so the loop ends
  // either way.
  for (;;) {
    voq_speaker_format format{};
    const int result = state.connected() ? voq_get_speaker_format(state.deviceHandle, &format) : VOQ_OK;
    if (!state.connected()) format = chooseOfflineSetup(softwareType);
    voq_speaker_format_validate(&format, &format, state.currentModelCode);
    workingState.format.speaker_format = format;
    if (result == VOQ_OK) break;
    showDeviceError();
  }

  buildLoudspeakerList(workingState);
  MeasurementSettings& measurement = workingState.measurement;
  assignLoudspeakerRooms(measurement, workingState.format.speaker_format, state.currentModelCode);
  measurement.bm_xo_spk = lastLoudspeakerNamed(measurement, "FC");

  // The working project becomes the live one before the excitation filters are updated and before
  // any device settings are converted into it.
  state.setLive(workingState);
  updateExcitationFilters();

  bool readFromDevice = false;
  while (state.connected()) {
    ReadTask task;
    task.runThread();
    if (task.result != VOQ_OK) {
      showDeviceError();
      // Goes back to the loop condition: a box that was reconnected is read again from the start,
      // and offline the loop ends with readFromDevice still false.
      continue;
    }
    if (state.currentCalibration.num_eq != kDeviceCellCount) {
      disconnectForCellCount(state);
      break;
    }
    validateDeviceRecords(state);
    state.deviceSettingsSource = CALProgramState::settingsReadFromBox;
    // No send, as these values have just come from the box. The converted record is then stored as
    // deviceCopy, so that later sends start from what the box holds.
    convertDeviceEqTypes(false);
    state.deviceCopy = state.live.dsp;
    // The removal changes only the live record. deviceCopy still describes the box with the lone
    // sections in it, so the send that follows finds the difference and clears them there.
    if (removeLoneEqSections(state.live.dsp, state.live.measurement.nchan_spk) > 0) {
      ui::showMessage(ui::Icon::info, "WARNING!", "Removed invalid EQs in VOQ.");
      sendToVOQ(false);
      state.deviceCopy = state.live.dsp;
      // The send may have ended in offline mode, so the connection is tested again before the
      // calibration is read back to match the cleaned-up cells.
      if (state.connected()) {
        voq_get_calibration(state.deviceHandle, &state.currentCalibration);
        voq_calibration_validate(&state.currentCalibration, &state.currentCalibration);
      }
    }
    readFromDevice = true;
    break;
  }

  if (readFromDevice) {
    if (testSignalPlaying) updateCalParams(false);
    const float subOverhead = state.live.dsp.sub_overhead_dB;
    // The box's value wins over the project's and goes into the measurement settings of both
    // copies, so that they agree with the mixer record.
    state.live.measurement.sub_overhead_dB = workingState.measurement.sub_overhead_dB = subOverhead;
    const auto cells = static_cast<int32_t>(state.currentCalibration.num_eq);
    state.live.dsp.neq = workingState.dsp.neq = cells;
    // Passes on whatever the start-up steps have changed in the mixer record since deviceCopy was
    // taken.
    sendToVOQ(false);
  } else {
    // Taken offline from the start, after a move to offline mode in the error dialog, and after a
    // box with the wrong cell count was let go. The defaults pass through the same conversion as a
    // box's settings.
    const int model = offlineModelOf(softwareType);
    voq_calibration_defaults(&state.currentCalibration, model);
    voq_setup_defaults(&state.currentSetup, model);
    convertDeviceEqTypes(false);
    workingState.dsp = state.live.dsp;
    workingState.clarity = state.live.clarity;
  }

  storeSavedCopy(state);
  if (state.live.main.lock == 0 && comparisonActive) {
    comparisonActive = false;
    if (eqPaneComponent) eqPaneComponent->refreshFromDelegate();
    if (eqPaneComponentSmall) eqPaneComponentSmall->refreshToggles();
  }
}

void CALDelegate::buildLoudspeakerList(ProjectState& state) {
  ::buildLoudspeakerList(state, programState().currentModelCode);
}

// Copies outputs, bass management and clarity from the device records into the live mixer record
// and from there into the working one. While a comparison is on it changes nothing.
void CALDelegate::convertDeviceEqTypes(bool send) {
  if (comparisonActive) return;
  CALProgramState& state = programState();
  DspParams& live = state.live.dsp;
  const MeasurementSettings& measurement = state.live.measurement;

  // A negative result means that every type was valid; zero or more is the offending type itself.
  const int32_t invalidType = copyDeviceOutputs(live, measurement, state.currentCalibration);
  if (invalidType >= 0) {
    // The device library refuses such types when it reads a cell.
    std::fprintf(stderr, "ERROR: Invalid CalLib EQ type (%d)\n", invalidType);
    std::exit(1);
  }
  detectLinkedEqBands(0);
  copyDeviceBassManagement(live, measurement, state.currentCalibration);
  copyDeviceClarity(live, state.currentSetup);
  // The pages pass the whole working record back with every edit, so it
  // takes the clarity values too.
  workingState.dsp = live;
  workingState.clarity = state.live.clarity;
  overviewDirty = decayDirty = detailDirty = timeDomainDirty = true;
  // The start-up passes false because its values come from the box or from defaults; other callers
  // can have the result written to a connected box.
  if (state.connected() && send) sendToVOQ(true);
  followLiveMixer(true);
  if (testSignalPlaying) updateCalParams(false);
}
