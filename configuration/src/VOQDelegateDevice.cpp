// VOQDelegate: the setters that write to the box, the background tasks, the
// communication-error dialog and the used outputs of the loudspeaker format.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "VOQControlsComponent.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "VOQMainComponent.h"
#include "VOQOutputsComponent.h"
#include "ui/services.h"

namespace {

// Handed by runInTask to the ProgressTask of each background job, in milliseconds.
constexpr int taskCancelTimeOutMs = 10000;
// The stored gain that means the LFE is off. buildOutputCalibrationView finds it again by exact
// comparison, so both places must use this constant.
constexpr float lfeOff = -96.0f;
constexpr float lowestLfeGain = -10.0f;
// The Outputs tab shows OFF as one step below its lowest gain.
constexpr float lfeOffOnSlider = -10.5f;

// A negative result is a failed transfer. 4 and 5 refuse the argument. 1 is
// either a name or index check made before sending or a failed read inside
// the operation: a read of the power state tells which.
bool isFailedTransfer(int result) {
  if (result < 0) return true;
  // VOQ_OK and the argument refusals end here as false; only VOQ_FAILED is ambiguous enough to
  // need the extra read below.
  if (result != VOQ_FAILED) return false;
  auto& state = voqState();
  int power = 0;
  // A box that still answers this read shows that the operation was turned down, so the result is
  // a refusal. Without a connection, or when the read fails too, it counts as a failed transfer.
  // The read uses the device, so this runs on whichever thread is sending.
  return !state.connected() || voq_get_power_state(state.deviceHandle, &power) != VOQ_OK;
}

// Called from concludeWrites and not from sendWrites, because the latter may run on a background
// thread.
void reportRefusal(const juce::String& what, int result) {
  std::fprintf(stderr, "Error: VOQ did not accept %s (result %d); it was not sent.\n", what.toRawUTF8(),
               result);
  ui::showMessage(ui::Icon::info, "VOQ did not accept a setting",
                  "VOQ did not accept " + what +
                      ".\nVOQ Configuration keeps the new value; VOQ may still hold the old one.");
}

// Fills the view's slots that have no strip, so the Outputs tab gets defined values there. The
// record is cleared first, then each equaliser cell gets its neutral start.
void defaultOutput(voq_output& output) {
  std::memset(&output, 0, sizeof output);
  for (auto& cell : output.eq) cell = voq_eq_cell{0, 150.0f, 0.0f, 1.0f};
}

// Every record the box holds, read in one go.
struct DeviceRecords {
  voq_control control;
  voq_setup setup;
  voq_inputs inputs;
  voq_presets presets;
  voq_calibration calibration;
  voq_version version;
  voq_adhoc adhoc;
};

// Stops at the first failure and returns its code, leaving the later records unread. The caller
// may therefore use the records only after VOQ_OK. It touches nothing but the device and r, so it
// can run on a task's thread while the program-wide records stay as they are.
int readEverything(voq_device* device, DeviceRecords& r) {
  int result = voq_get_control(device, &r.control);
  if (result == VOQ_OK) result = voq_get_setup(device, &r.setup);
  if (result == VOQ_OK) result = voq_get_inputs(device, &r.inputs);
  if (result == VOQ_OK) result = voq_get_presets(device, &r.presets);
  if (result == VOQ_OK) result = voq_get_calibration(device, &r.calibration);
  if (result == VOQ_OK) result = voq_read_version(device, &r.version);
  if (result == VOQ_OK) result = voq_get_adhoc(device, &r.adhoc);
  return result;
}

// Replaces all seven records together. readVOQdata calls it after the task has ended, so no record
// is replaced while the reading is still going on.
void adopt(const DeviceRecords& r) {
  auto& s = voqState();
  s.currentControl = r.control;
  s.currentSetup = r.setup;
  s.currentInputs = r.inputs;
  s.currentPresets = r.presets;
  s.currentCalibration = r.calibration;
  s.currentVersion = r.version;
  s.currentAdhoc = r.adhoc;
}

// One device call for each field of the shown preset that differs from the
// stored one, then the activation check.
std::vector<VOQDelegate::DeviceWrite> presetWrites(const voq_preset& s, const voq_preset& n, unsigned index) {
  // Messages count presets from 1: index 0 is reported as preset 1.
  const juce::String ofPreset = " of preset " + juce::String(index + 1);
  std::vector<VOQDelegate::DeviceWrite> writes;
  if (n.bmgt != s.bmgt || n.eq != s.eq || n.trim != s.trim || n.immersive_audio != s.immersive_audio ||
      n.tone_control != s.tone_control || n.hide != s.hide)
    writes.push_back({"the switches" + ofPreset, [n, index](voq_device* d) {
                        // The six switches share one call, so a change to one of them sends all
                        // six. The preset is captured by value, since the write may be repeated
                        // after a reconnect.
                        return voq_set_preset_flags(d, index, n.bmgt, n.eq, n.trim, n.immersive_audio,
                                                    n.tone_control, n.hide);
                      }});
  using FloatSetter = int (*)(voq_device*, unsigned, float);
  // Floats differ when they compare unequal or unordered.
  auto addFloat = [&](float newValue, float oldValue, const char* what, FloatSetter setter) {
    if (newValue != oldValue)
      writes.push_back({juce::String(what) + ofPreset,
                        [setter, index, newValue](voq_device* d) { return setter(d, index, newValue); }});
  };
  using SwitchSetter = int (*)(voq_device*, int, unsigned);
  // The switch setters take the value before the index, the float setters the index before the
  // value. Both are integers here, so an exchanged pair would still compile.
  auto addSwitch = [&](int newValue, int oldValue, const char* what, SwitchSetter setter) {
    if (newValue != oldValue)
      writes.push_back({juce::String(what) + ofPreset,
                        [setter, index, newValue](voq_device* d) { return setter(d, newValue, index); }});
  };
  // Sent in this order. If only the clarity goes from 0.5 to 0.7, the list holds two writes: the
  // clarity and the activation check.
  addFloat(n.center, s.center, "the center", voq_set_preset_center);
  addFloat(n.depth_3d, s.depth_3d, "the depth", voq_set_preset_depth);
  addFloat(n.immersion_gain, s.immersion_gain, "the immersion", voq_set_preset_immersion);
  addFloat(n.clarity, s.clarity, "the clarity", voq_set_preset_clarity);
  addFloat(n.dynamic_range, s.dynamic_range, "the dynamic range", voq_set_preset_dynamic_range);
  addFloat(n.lowcut_Hz, s.lowcut_Hz, "the low cut", voq_set_preset_lowcut);
  addFloat(n.center_dB, s.center_dB, "the center gain", voq_set_preset_center_gain);
  addSwitch(n.broadcast, s.broadcast, "the broadcast upmix", voq_set_preset_broadcast);
  addSwitch(n.wide_stereo, s.wide_stereo, "the wide stereo", voq_set_preset_wide_stereo);
  addFloat(n.gain_dB, s.gain_dB, "the gain", voq_set_preset_gain);
  addFloat(n.bass_gain_dB, s.bass_gain_dB, "the bass gain", voq_set_preset_bass_gain);
  addFloat(n.bass_freq_Hz, s.bass_freq_Hz, "the bass frequency", voq_set_preset_bass_freq);
  addFloat(n.treble_gain_dB, s.treble_gain_dB, "the treble gain", voq_set_preset_treble_gain);
  addFloat(n.treble_freq_Hz, s.treble_freq_Hz, "the treble frequency", voq_set_preset_treble_freq);
  addSwitch(n.orientation, s.orientation, "the mode", voq_set_preset_orientation);
  // The comparison ends at the terminator or at the end of the field, so bytes left over behind a
  // shorter name do not cause a write.
  if (std::strncmp(n.name, s.name, sizeof n.name) != 0)
    writes.push_back(
        {"the name" + ofPreset, [n, index](voq_device* d) { return voq_set_preset_name(d, n.name, index); }});
  // Added even when no field differs, and last, so that the check runs after the box has received
  // the new values.
  writes.push_back(
      {"the activation" + ofPreset, [index](voq_device* d) { return voq_apply_preset_if_active(d, index); }});
  return writes;
}

// Each record is source and destination of its own validation. The version and adhoc records are
// not covered. It works on the program-wide records, so it has to follow adopt.
void validateEverything() {
  auto& s = voqState();
  voq_control_validate(&s.currentControl, &s.currentControl);
  voq_setup_validate(&s.currentSetup, &s.currentSetup, s.modelCode());
  voq_inputs_validate(&s.currentInputs, &s.currentInputs, VOQ_MAX_PRESETS);
  voq_presets_validate(&s.currentPresets, &s.currentPresets);
  voq_calibration_validate(&s.currentCalibration, &s.currentCalibration);
}

}  // namespace

// ==== Writing with retry ====

std::vector<VOQDelegate::WriteResult> VOQDelegate::sendWrites(const std::vector<DeviceWrite>& writes,
                                                              const std::vector<bool>& skip, StopAfter stop) {
  // One result per write, starting as VOQ_OK with both flags clear. A skipped write keeps that
  // state and so reads as a success to concludeWrites.
  std::vector<WriteResult> results(writes.size());
  bool stopped = false;
  for (size_t i = 0; i < writes.size(); ++i) {
    if (skip[i]) continue;
    auto& result = results[i];
    // What is not sent after the point of stopping counts as failed.
    result.code = stopped ? VOQ_HID_IO : writes[i].call(voqState().deviceHandle);
    if (result.code == VOQ_OK) continue;
    result.failedTransfer = stopped || isFailedTransfer(result.code);
    // A write that did not succeed is either refused or failed, not both; concludeWrites reports
    // the first kind and repeats the second.
    result.refused = !result.failedTransfer;
    // A refusal does not stop the attempt. With failedTransfer, if the second of three writes
    // fails, the third is not called and is marked VOQ_HID_IO. With lostDevice only VOQ_HID_IO
    // stops, so after another kind of failure the third write is still tried.
    if (stop == StopAfter::failedTransfer ? result.failedTransfer : result.code == VOQ_HID_IO) stopped = true;
  }
  return results;
}

std::vector<VOQDelegate::WriteResult> VOQDelegate::attemptWrites(const std::vector<DeviceWrite>& writes,
                                                                 const std::vector<bool>& skip,
                                                                 StopAfter stop,
                                                                 const juce::String& taskTitle) {
  // Without a title the writes go out directly on the calling thread, with no window.
  if (taskTitle.isEmpty()) return sendWrites(writes, skip, stop);
  std::vector<WriteResult> results;
  // The work fills results in this frame by reference, which relies on runInTask returning only
  // after the work has ended.
  runInTask(taskTitle, false, [&](ui::ProgressTask&) { results = sendWrites(writes, skip, stop); });
  return results;
}

// The task lives on this stack frame and runThread blocks until the thread is done, so callers may
// pass work that captures their locals by reference.
void VOQDelegate::runInTask(const juce::String& title, bool progressBar,
                            const std::function<void(ui::ProgressTask&)>& work) {
  class MyTask final : public ui::ProgressTask {
   public:
    MyTask(const juce::String& taskTitle, bool bar, const std::function<void(ui::ProgressTask&)>& taskWork)
        : ProgressTask(taskTitle, bar, false, taskCancelTimeOutMs), body(taskWork) {}
    void run() override {
      // A progress value outside 0 to 1 makes JUCE draw an endless bar.
      setProgress(-1);
      body(*this);
    }

   private:
    // Only a reference: the function belongs to the caller of runInTask and outlives the task.
    const std::function<void(ui::ProgressTask&)>& body;
  } task(title, progressBar, work);
  task.runThread(juce::Thread::Priority::normal);
}

void VOQDelegate::writeWithRetry(std::vector<DeviceWrite> writes, StopAfter stop,
                                 const juce::String& taskTitle) {
  // The waiting setup edit goes out before these writes. It must also come before the connection
  // check, because a failed flush can end with the user offline.
  flushPendingWrites();
  // The setters have stored their values by the time they call this, so an offline edit simply
  // stays in the records.
  if (!voqState().connected()) return;
  auto results = attemptWrites(writes, std::vector<bool>(writes.size(), false), stop, taskTitle);
  concludeWrites(writes, std::move(results), stop, taskTitle);
}

// Takes the results of an attempt already made, so that direct writes and the held setup edit
// share one way of handling failures. It returns when an attempt has no failed transfer or when
// the user goes offline.
void VOQDelegate::concludeWrites(const std::vector<DeviceWrite>& writes, std::vector<WriteResult> results,
                                 StopAfter stop, const juce::String& taskTitle) {
  // Refused writes count as done: they are never sent again.
  std::vector<bool> refused(writes.size(), false);
  for (;;) {
    bool failedTransfer = false;
    for (size_t i = 0; i < results.size(); ++i) {
      if (results[i].refused) {
        // Kept across the rounds. A refused write is skipped from now on and its later results
        // read as successes, so it is reported only once.
        refused[i] = true;
        reportRefusal(writes[i].what, results[i].code);
      }
      // The loop looks at every result before the dialog opens, so all refusals of this attempt
      // are reported first.
      failedTransfer = failedTransfer || results[i].failedTransfer;
    }
    if (!failedTransfer) return;
    handleCommunicationError();
    if (!voqState().connected()) return;
    // Writes that succeeded are sent again as well. If A succeeded, B was refused and C failed,
    // the next attempt sends A and C.
    results = attemptWrites(writes, refused, stop, taskTitle);
  }
}

void VOQDelegate::handleCommunicationError() {
  auto& state = voqState();
  for (;;) {
    // Closed before asking, also on each further round, so connected() is false while the dialog
    // is up and nothing is sent meanwhile.
    state.closeDevice();
    commandStatusChanged();
    const bool retry = ui::askOkCancel(ui::Icon::info, "An error occurred while communicating with VOQ.\n",
                                       "Please reconnect VOQ and retry.\nIf you go to Offline Mode now your "
                                       "VOQ will be left in an inconsistent "
                                       "state.",
                                       "Retry", "Go to Offline Mode");
    if (!retry) {
      updateWindowTitle(false);
      return;
    }
    // If opening fails, the loop closes the device and asks again; the only other way out is the
    // offline choice.
    if (state.openDevice()) {
      commandStatusChanged();
      return;
    }
  }
}

// ==== Setters ====

void VOQDelegate::setSpeakerFormat(const voq_speaker_format& format) {
  auto& state = voqState();
  // A typed setup edit still waiting holds a copy with the former format. writeWithRetry sends
  // that edit first, so the new format is the last to reach the box.
  state.currentSetup.speaker_format = format;
  writeWithRetry({{"the loudspeaker format", [](voq_device* device) {
                     return voq_set_speaker_format(device, &voqState().currentSetup.speaker_format);
                   }}});
  // The format decides which outputs are used, so the map from strips to outputs has to be rebuilt
  // before a setter uses a strip position again.
  refreshOutputs();
  if (mainComponent) {
    mainComponent->misc().updateSetup(state.currentSetup);
    mainComponent->updatePresets();
  }
}

void VOQDelegate::setControl(const voq_control& control, bool limit) {
  auto& state = voqState();
  // Frees the device for the direct call below, which does not go through writeWithRetry. It may
  // also end offline, so the connection is checked afterwards.
  flushPendingWrites();
  const float previousVolume = state.currentControl.volume_dB;
  state.currentControl = control;
  // From -30 dB, a request for -20 dB gives -29 dB, while a request for -40 dB passes unchanged
  // because only rises are limited.
  if (limit) state.currentControl.volume_dB = std::fmin(control.volume_dB, previousVolume + 1.0f);
  // Written once: the next change writes the whole record again.
  if (state.connected()) voq_set_control(state.deviceHandle, &state.currentControl);
  // The tabs get the stored record, so they show the limited volume and not the requested one.
  if (mainComponent) mainComponent->updateControls(nullptr, &state.currentControl, nullptr);
}

// The given records are stored and shown first, then sent together behind one progress window.
// With lostDevice, a part that fails does not keep the others from being tried as long as the
// device is there.
void VOQDelegate::setPresetsInputsOutputs(const voq_presets* presets, const voq_inputs* inputs,
                                          const voq_calibration* calibration) {
  auto& state = voqState();
  std::vector<DeviceWrite> writes;
  if (presets) {
    state.currentPresets = *presets;
    if (mainComponent) mainComponent->updatePresets();
    writes.push_back(
        {"the presets", [](voq_device* d) { return voq_set_presets(d, &voqState().currentPresets); }});
  }
  if (inputs) {
    state.currentInputs = *inputs;
    if (mainComponent) mainComponent->updateInputs();
    writes.push_back(
        {"the inputs", [](voq_device* d) { return voq_set_inputs(d, &voqState().currentInputs); }});
  }
  if (calibration) {
    state.currentCalibration = *calibration;
    refreshOutputs();
    writes.push_back({"the calibration of the outputs",
                      [](voq_device* d) { return voq_set_calibration(d, &voqState().currentCalibration); }});
  }
  // With three null arguments there is nothing to send, and no progress window appears.
  if (!writes.empty()) writeWithRetry(std::move(writes), StopAfter::lostDevice, "Sending data to VOQ...");
}

void VOQDelegate::setAdhoc(const voq_adhoc& adhoc) {
  auto& state = voqState();
  // True also when either is NaN.
  const bool balanceChanged = adhoc.balance != state.currentAdhoc.balance;
  state.currentAdhoc = adhoc;
  // The comparison result is captured by value: by the time of a retry the record already holds
  // the new balance, so it could not be worked out again. The preset is applied only after a
  // balance change, and both calls count as one write, repeated together.
  writeWithRetry({{"the balance and sub gain", [balanceChanged](voq_device* device) {
                     int result = voq_set_adhoc(device, &voqState().currentAdhoc);
                     if (result == VOQ_OK && balanceChanged) result = voq_apply_preset(device);
                     return result;
                   }}});
  if (mainComponent) mainComponent->misc().adhoc().update(state.currentAdhoc);
}

void VOQDelegate::setSetupNoSpkFmt(const voq_setup& setup, Send send) {
  auto& state = voqState();
  // A typed edit still waiting goes out before this one is stored.
  if (send == Send::now) flushPendingWrites();
  // Read before the record is overwritten. A change from 0 to 1 gives the write a progress title;
  // 1 to 1 or 1 to 0 leaves the title empty, and the write runs without a window.
  const int previousSaveOff = state.currentSetup.save_off;
  const voq_speaker_format programFormat = state.currentSetup.speaker_format;
  state.currentSetup = setup;
  // The format in the given setup is dropped here, so a caller with an outdated one cannot undo
  // setSpeakerFormat.
  state.currentSetup.speaker_format = programFormat;
  // The box gets the program's loudspeaker format too, so the two never
  // disagree about it.
  const voq_setup pending = state.currentSetup;
  // Switching "forget changes" on stores the settings permanently, which
  // takes a while.
  const bool storesPermanently = previousSaveOff == 0 && setup.save_off != 0;
  if (send == Send::whenTypingPauses)
    typedSetup.hold(heldWrite(setupWrite(pending)));
  else
    writeWithRetry({setupWrite(pending)}, StopAfter::failedTransfer,
                   storesPermanently ? "Saving VOQ settings permanently..." : "");
  // Runs for typed edits too, so the tabs follow each keystroke although the box gets the edit
  // later.
  refreshOutputs();
  if (mainComponent) mainComponent->misc().updateSetup(state.currentSetup);
}

// The write owns a copy of the setup, so the sending thread does not read the program-wide record
// while the message thread changes it. The preset is applied only after the setup was accepted; if
// either call fails in transfer, a retry repeats both.
VOQDelegate::DeviceWrite VOQDelegate::setupWrite(const voq_setup& setup) {
  return {"the setup", [setup](voq_device* device) {
            int result = voq_set_setup(device, &setup);
            if (result == VOQ_OK) result = voq_apply_preset(device);
            return result;
          }};
}

VOQDeferredWrite::Write VOQDelegate::heldWrite(DeviceWrite write) {
  // The thread fills the results; the message thread reads them once it has
  // ended.
  const auto writes = std::make_shared<const std::vector<DeviceWrite>>(1, std::move(write));
  // Stays empty when the write ran offline. concludeWrites then finds nothing refused or failed
  // and returns at once.
  const auto results = std::make_shared<std::vector<WriteResult>>();
  return {[writes, results] {
            // Offline (the user went offline) the records keep it, as every
            // offline edit; while the communication-error dialog is up the
            // held write waits (VOQDeferredWrite::flush).
            if (voqState().connected())
              *results =
                  sendWrites(*writes, std::vector<bool>(writes->size(), false), StopAfter::failedTransfer);
          },
          [this, writes, results] {
            // Runs on the message thread, where concludeWrites may show its dialogs. The writes
            // and results are shared by both functions, so they live as long as either needs them.
            concludeWrites(*writes, std::move(*results), StopAfter::failedTransfer, {});
          }};
}

void VOQDelegate::setEQ(const voq_eq_cell& cell, int position, unsigned cellIndex) {
  auto& calibration = voqState().currentCalibration;
  // The index is checked against the cell count in the calibration record; an invalid index or
  // position changes neither the record nor the box.
  if (cellIndex >= calibration.num_eq) {
    std::fprintf(stderr, "Error: invalid EQ index (%u >= %u)\n", cellIndex, calibration.num_eq);
    return;
  }
  if (position < 0 || position >= outputCount) {
    std::fprintf(stderr, "Error: invalid output position (%d >= %d)\n", position, outputCount);
    return;
  }
  // Positions count only the used outputs. With outputs 0, 1 and 15 in use, position 2 is output
  // 15. The write captures the output and not the position, so a retry does not depend on the map.
  const int output = outputMap[position];
  calibration.outputs[output].eq[cellIndex] = cell;
  writeWithRetry({{"the equalizer setting", [cell, output, cellIndex](voq_device* device) {
                     return voq_set_eq_cell(device, &cell, static_cast<unsigned>(output), cellIndex);
                   }}});
}

void VOQDelegate::setBassManagement(int limiter, float subsonicFreqHz, float subOverheadDb, float lfeGainDb,
                                    float bassTrimDb) {
  auto& calibration = voqState().currentCalibration;
  calibration.limiter = limiter;
  calibration.subsonic_freq_Hz = subsonicFreqHz;
  calibration.sub_overhead_dB = subOverheadDb;
  // The slider's OFF position, -10.5, is stored as -96; -10 itself is still a real gain and stays.
  calibration.lfe_gain_dB = lfeGainDb < lowestLfeGain ? lfeOff : lfeGainDb;
  calibration.bass_trim_dB = bassTrimDb;
  // The values come from the record and not from the arguments, so the box receives -96 for OFF.
  writeWithRetry({{"the bass management", [](voq_device* device) {
                     const auto& c = voqState().currentCalibration;
                     return voq_set_bass_management(device, c.limiter, c.subsonic_freq_Hz, c.sub_overhead_dB,
                                                    c.lfe_gain_dB, c.bass_trim_dB);
                   }}});
}

void VOQDelegate::setInput(const voq_input& input, unsigned index) {
  auto& inputs = voqState().currentInputs;
  // An index out of range is dropped before anything is stored or sent.
  if (index >= inputs.num_inputs || index >= VOQ_MAX_INPUTS) {
    std::fprintf(stderr, "Error: invalid input index (%u >= %u)\n", index, inputs.num_inputs);
    return;
  }
  inputs.inputs[index] = input;
  writeWithRetry({{"the input settings", [index](voq_device* device) {
                     return voq_set_input(device, &voqState().currentInputs.inputs[index], index);
                   }}});
  if (mainComponent) mainComponent->updateInputs();
}

// Takes only these four fields from the argument; the settings of the single inputs in it are
// ignored, as setInput handles those.
void VOQDelegate::setInputsCommon(const voq_inputs& common) {
  auto& inputs = voqState().currentInputs;
  inputs.phono_type = common.phono_type;
  inputs.analog_filter = common.analog_filter;
  inputs.usb_audio_class = common.usb_audio_class;
  // The whole field is cleared first, so no rest of a longer old name stays behind the new one.
  // sameInFileAs compares bytes and would count such a rest as an edit.
  std::memset(inputs.dlna_name, 0, sizeof inputs.dlna_name);
  std::memcpy(inputs.dlna_name, common.dlna_name, strnlen(common.dlna_name, VOQ_NAME_MAX_LENGTH));
  // Four separate writes: if one fails in transfer, the attempt stops there, and after a reconnect
  // all of them go out again except those refused.
  writeWithRetry({
      {"the phono type",
       [](voq_device* d) { return voq_set_phono_type(d, voqState().currentInputs.phono_type); }},
      {"the analog filter",
       [](voq_device* d) { return voq_set_analog_filter(d, voqState().currentInputs.analog_filter, 0); }},
      {"the USB audio class",
       [](voq_device* d) { return voq_set_usb_audio_class(d, voqState().currentInputs.usb_audio_class); }},
      {"the network name",
       [](voq_device* d) { return voq_set_dlna_name(d, voqState().currentInputs.dlna_name); }},
  });
  if (mainComponent) mainComponent->updateInputs();
}

void VOQDelegate::getInputs(voq_inputs& inputs) const { inputs = voqState().currentInputs; }

void VOQDelegate::setPreset(const voq_preset& preset, unsigned index) {
  auto& presets = voqState().currentPresets;
  if (index >= presets.num_presets) {
    std::fprintf(stderr, "Error: invalid preset index (%u >= %u)\n", index, presets.num_presets);
    return;
  }
  // The list is built from the difference to the stored preset, so this must come before the new
  // one is stored; afterwards no field would differ.
  if (voqState().connected()) writeWithRetry(presetWrites(presets.presets[index], preset, index));
  // Stored also when the user went offline during the write, so the edit is not lost.
  presets.presets[index] = preset;
  if (mainComponent) mainComponent->updatePresets();
}

void VOQDelegate::setOutput(int position, float gainDb, float delayMs, int polarity, int speakerSize) {
  // A position without a strip is ignored without a message.
  if (position < 0 || position >= outputCount) return;
  const int output = outputMap[position];
  auto& record = voqState().currentCalibration.outputs[output];
  record.gain_dB = gainDb;
  record.delay_ms = delayMs;
  record.polarity = polarity;
  // The sixteenth output keeps its size in the record; the box still gets
  // the strip's.
  if (output < VOQ_MAX_OUTPUTS - 1) record.spk_size = speakerSize;
  // All values are captured by copy, so a repeated write sends just what this call was given.
  writeWithRetry({{"the output settings", [=](voq_device* device) {
                     return voq_set_output(device, polarity, speakerSize, static_cast<unsigned>(output),
                                           gainDb, delayMs);
                   }}});
}

void VOQDelegate::setEqOnGain(float gainDb) {
  voqState().currentCalibration.eq_on_gain_dB = gainDb;
  writeWithRetry({{"the equalizer gain", [](voq_device* device) {
                     return voq_set_eq_on_gain(device, voqState().currentCalibration.eq_on_gain_dB);
                   }}});
}

void VOQDelegate::setCrossover(const voq_xover& crossover, int which) {
  if (which < 0 || which >= 2) return;
  voqState().currentCalibration.xover[which] = crossover;
  // The record has already changed here, so with order 0 later readers of the calibration see the
  // crossover as off although this setter sends nothing.
  if (crossover.order == 0) return;
  writeWithRetry({{"crossover " + juce::String(which + 1), [which](voq_device* device) {
                     return voq_set_xover(device, &voqState().currentCalibration.xover[which],
                                          static_cast<unsigned>(which));
                   }}});
}

// Repeats the read until it succeeds or the user goes offline. Each failure leads to the dialog,
// which comes back either connected, for another try, or offline, which ends the loop.
voq_network_info VOQDelegate::readNetworkInfo() {
  flushPendingWrites();
  auto& state = voqState();
  voq_network_info network{};
  while (state.connected()) {
    if (voq_get_network_info(state.deviceHandle, &network) == VOQ_OK) break;
    // A failed read may have filled part of the record; clearing it keeps the promise of a zero
    // record offline.
    network = voq_network_info{};
    handleCommunicationError();
  }
  return network;
}

// ==== Used outputs ====

void VOQDelegate::buildOutputChannelList(juce::StringArray& names, juce::Array<int>& kinds) {
  const auto& state = voqState();
  const int model = state.modelCode();
  // Entries of the map from earlier calls are not cleared, so only positions below outputCount may
  // be looked up.
  outputCount = 0;
  names.clear();
  kinds.clear();

  voq_speaker_format format = state.currentSetup.speaker_format;
  // Validation works on a local copy and leaves the program's setup record alone.
  voq_speaker_format_validate(&format, &format, model);
  uint32_t channelMask = 0;
  uint32_t subOutputs = 0;
  const uint32_t used = voq_speaker_format_masks(&format, model, &channelMask, &subOutputs, nullptr);
  // Translates the format's channels into output bits, so they can be compared with the used and
  // sub outputs, where bit n stands for output n.
  const uint32_t channelOutputs = voq_channels_to_outputs(channelMask, model);

  for (unsigned output = 0; output < VOQ_MAX_OUTPUTS; ++output) {
    const uint32_t bit = 1u << output;
    if (!(used & bit)) continue;
    const bool sub = (subOutputs & bit) != 0;
    // Output 16 carries the SUB channel whenever it is a sub output.
    const bool carriesChannel = (channelOutputs & bit) || (output == 15 && sub);
    char name[VOQ_CHANNEL_NAME_SIZE] = {};
    // An output without a name is left out altogether. Names, kinds and map grow only together
    // below, so the same index means the same strip in all three.
    if (voq_output_channel_name(name, &state.currentSetup.speaker_format, model, output) <= 0) continue;
    names.add(name);
    // Relies on the values of OutputKind, where each sub kind is one above its plain kind: a sub
    // output without a channel gives 2 + 1 = 3, otherSubOutput.
    kinds.add((carriesChannel ? channelOutput : otherOutput) + (sub ? 1 : 0));
    outputMap[outputCount++] = static_cast<int>(output);
  }
}

void VOQDelegate::buildOutputCalibrationView(voq_calibration& view) const {
  const auto& calibration = voqState().currentCalibration;
  // Copies the fields that belong to no single output, such as limiter and bass trim; the loop
  // then replaces the output slots.
  view = calibration;
  for (int i = 0; i < VOQ_MAX_OUTPUTS; ++i) {
    if (i < outputCount)
      view.outputs[i] = calibration.outputs[outputMap[i]];
    else
      defaultOutput(view.outputs[i]);
  }
  // Only the view changes, the record keeps -96. When the tab hands -10.5 back, setBassManagement
  // turns it into -96 again, so OFF survives the round trip.
  if (calibration.lfe_gain_dB == lfeOff) view.lfe_gain_dB = lfeOffOnSlider;
}

void VOQDelegate::refreshOutputs() {
  juce::StringArray names;
  juce::Array<int> kinds;
  // Must run before the view is built, which reads the map and count set here. Both are rebuilt
  // even without a main component, since the setters depend on them.
  buildOutputChannelList(names, kinds);
  voq_calibration view;
  buildOutputCalibrationView(view);
  if (mainComponent) mainComponent->outputs().update(names, view, kinds);
}

// The outputs come before the check for a main component, so the map is current in either case.
// The control and adhoc records are not handed out here.
void VOQDelegate::refreshAllTabs() {
  refreshOutputs();
  if (!mainComponent) return;
  const auto& state = voqState();
  mainComponent->updatePresets();
  mainComponent->updateInputs();
  mainComponent->misc().updateSetup(state.currentSetup);
  mainComponent->misc().updateVersionInfo(state.currentVersion);
}

// ==== Reading the box ====

bool VOQDelegate::readVOQdata(WhenOffline whenOffline) {
  // A typed edit must reach the box before the read, or the records read back would replace it
  // with the older setup.
  flushPendingWrites();
  auto& state = voqState();
  bool fromDevice = false;
  while (state.connected()) {
    int errorCode = VOQ_OK;
    // Filled in the task, taken only when complete.
    auto records = std::make_unique<DeviceRecords>();
    runInTask("Reading data from VOQ...", false,
              [&](ui::ProgressTask&) { errorCode = readEverything(state.deviceHandle, *records); });
    if (errorCode == VOQ_OK) {
      // The order matters: the records are taken over first and then validated in place.
      adopt(*records);
      validateEverything();
      fromDevice = true;
      break;
    }
    handleCommunicationError();
  }
  // Reached offline from the start or after the user gave up. With keepRecords the current
  // records, and so any edits in them, stay.
  if (!fromDevice && whenOffline == WhenOffline::modelDefaults) fillOfflineDefaults();
  // The initial copies belong to start-up: "Revert" returns to the state the
  // program found, also after later reads.
  if (!initialCopiesTaken) {
    initial = SettingsCopy::ofCurrent();
    initialCopiesTaken = true;
  }
  return fromDevice;
}

void VOQDelegate::fillOfflineDefaults() {
  auto& s = voqState();
  // Taken before the version record is reset below, which would otherwise lose the model the
  // program is working with; the last line puts it back.
  const int model = s.modelCode();
  const auto defaults = SettingsCopy::ofModelDefaults(model);
  s.currentControl = defaults.control;
  s.currentSetup = defaults.setup;
  s.currentInputs = defaults.inputs;
  s.currentCalibration = defaults.calibration;
  s.currentPresets = defaults.presets;
  s.currentAdhoc = defaults.adhoc;
  voq_version_defaults(&s.currentVersion);
  s.currentVersion.model_code = model;
}

// Starts from zeroed members. The adhoc record gets no defaults of its own and stays zero.
VOQDelegate::SettingsCopy VOQDelegate::SettingsCopy::ofModelDefaults(int model) {
  SettingsCopy d;
  voq_control_defaults(&d.control);
  voq_setup_defaults(&d.setup, model);
  // A reference into the setup: the model's format below replaces the one from voq_setup_defaults.
  auto& format = d.setup.speaker_format;
  switch (model) {
    case VOQ_MODEL_VOQ02A:
    case VOQ_MODEL_VOQ04A:
      format.speaker_fmt = 0;
      format.sub = 0;
      break;
    case VOQ_MODEL_VOQ08A:
      format.speaker_fmt = 11;
      format.sub = 1;
      break;
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      format.speaker_fmt = 13;
      format.sub = 1;
      break;
    // A model not listed gets an all-zero format.
    default:
      std::memset(&format, 0, sizeof format);
      break;
  }
  // After the switch, so that the chosen format is validated together with the rest of the setup.
  voq_setup_validate(&d.setup, &d.setup, model);
  voq_inputs_defaults(&d.inputs, model);
  // The equaliser-on gain, which these defaults leave alone, stays 0.
  voq_calibration_defaults(&d.calibration, model);
  voq_presets_defaults(&d.presets);
  return d;
}

VOQDelegate::SettingsCopy VOQDelegate::SettingsCopy::ofCurrent() {
  const auto& s = voqState();
  // The values are matched by position, so their order must follow the member order of
  // SettingsCopy: control, presets, inputs, calibration, setup, adhoc.
  return {s.currentControl,     s.currentPresets, s.currentInputs,
          s.currentCalibration, s.currentSetup,   s.currentAdhoc};
}

bool VOQDelegate::SettingsCopy::sameInFileAs(const SettingsCopy& other) const {
  // Compares bytes and not values: two NaNs with the same bits are the same, 0.0 and -0.0 differ,
  // and bytes behind the end of a name count as well.
  const auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  return same(control, other.control) && same(presets, other.presets) && same(inputs, other.inputs) &&
         same(calibration, other.calibration) && same(setup, other.setup);
}
