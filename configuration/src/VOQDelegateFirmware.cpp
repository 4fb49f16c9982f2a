// VOQDelegate: the firmware and HDMI updates with their power sequences and
// questions, and the loudspeaker setup.

#include "VOQControlsComponent.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "VOQMainComponent.h"
#include "VOQModelInfo.h"
#include "base/clock.h"
#include "ui/services.h"
#include "voq_firmware.h"
#include "widgets/loudspeaker_setup_panel.h"

namespace {

enum UpdateMode { fullUpdate = 0, microcontrollerOnly = 1, dspOnly = 2 };

constexpr uint32_t powerPollIntervalMs = 250;
// A box that stops answering ends the operation instead of holding it.
constexpr uint64_t powerPollLimitUs = 60'000'000;
constexpr int hdmi20b = VOQ_FIRMWARE_HDMI_HARDWARE;
constexpr int carriedHdmiFirmware = VOQ_FIRMWARE_HDMI_MAJOR * 1000 + VOQ_FIRMWARE_HDMI_MINOR;

bool isStandby(int power) { return power == 0; }
bool isOn(int power) { return power >= 2; }

// Reads the power state every 250 ms until a read reports the wanted state;
// VOQ_FAILED when 60 s pass without it.
int waitForPower(voq_device* device, bool (*wanted)(int power)) {
  const uint64_t end = base_clock_now_us() + powerPollLimitUs;
  for (;;) {
    int power = -1;
    if (voq_get_power_state(device, &power) == VOQ_OK && wanted(power)) return VOQ_OK;
    if (base_clock_now_us() >= end) return VOQ_FAILED;
    base_sleep_ms(powerPollIntervalMs);
  }
}

// Switches the box on (power state 1) or to standby (0) and waits until it
// reports the new state.
int switchPower(voq_device* device, bool on) {
  const int result = voq_set_power(device, on ? 1 : 0);
  return result == VOQ_OK ? waitForPower(device, on ? isOn : isStandby) : result;
}

bool hasCarriedFirmware(const voq_version& version) {
  return version.firmware_major == VOQ_FIRMWARE_MAJOR && version.firmware_minor == VOQ_FIRMWARE_MINOR &&
         version.firmware_patch == VOQ_FIRMWARE_PATCH;
}

bool hasCarriedDsp(const voq_version& version) {
  return version.dsp_major == VOQ_FIRMWARE_DSP_MAJOR && version.dsp_minor == VOQ_FIRMWARE_DSP_MINOR;
}

void tell(const juce::String& title, const juce::String& message, const juce::String& button = "OK") {
  ui::showMessage(ui::Icon::info, title, message, button);
}

// The end of an update that succeeded, with the versions the box reported
// after it (the program's version record, just read again).
void tellUpdated(const juce::String& title, const juce::String& update) {
  const voq_version& version = voqState().currentVersion;
  tell(title, "The " + update + " update has finished. VOQ now runs:\n\nPIC Version " +
                  voq_model_info::firmwareVersionText(version) + "\nDSP Version " +
                  voq_model_info::dspVersionText(version) + "\nHDMI Version " +
                  voq_model_info::hdmiVersionText(version) + "\n");
}

// A question whose second button flashes. The first button declines, and so
// does Escape: the usual way to dismiss a box never starts a flash.
bool askToFlash(const juce::String& title, const juce::String& message, const juce::String& decline,
                const juce::String& flash) {
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = title;
  alert.message = message;
  alert.buttons = {
      {decline, 1, {juce::KeyPress(juce::KeyPress::returnKey), juce::KeyPress(juce::KeyPress::escapeKey)}},
      {flash, 0, {}}};
  return ui::ask(alert) == 0;
}

// Offline there is no box to update: the About box's update buttons say so.
bool connectedForUpdate(const juce::String& title) {
  if (voqState().connected()) return true;
  tell(title,
       "VOQ is not connected: only a connected VOQ can be updated.\n"
       "Connect VOQ and start VOQ Configuration again.\n");
  return false;
}

}  // namespace

// ==== VOQ firmware ====

int VOQDelegate::updateVOQ(int mode) {
  auto& state = voqState();
  if (!state.connected()) return VOQ_FAILED;
  int errorCode = VOQ_OK;
  if (mode == fullUpdate) {
    errorCode = switchPower(state.deviceHandle, false);
    // A box that forgets changes at power-off holds its stored settings
    // now: those are what the restore writes back.
    if (errorCode == VOQ_OK && state.currentSetup.save_off != 0) {
      if (readVOQdata(WhenOffline::keepRecords))
        refreshAllTabs();
      else
        errorCode = VOQ_FAILED;
    }
    if (errorCode != VOQ_OK) return errorCode;
  }

  runInTask("VOQ Firmware", true, [&](ui::ProgressTask& task) {
    voq_device* device = state.deviceHandle;
    if (mode != dspOnly) {
      task.setStatusMessage("Updating Microcontroller");
      const voq_firmware_image hex = voq_firmware_microcontroller_hex();
      errorCode |= voq_flash_pic_hex(device, reinterpret_cast<const char*>(hex.data), hex.size);
      if (mode == microcontrollerOnly) return;
    }
    // The full update flashes the DSP even after a failed microcontroller.
    task.setStatusMessage("Updating DSP");
    const voq_firmware_image dsp =
        voq_firmware_dsp(state.currentVersion.model_code, state.currentVersion.hardware_flags);
    if (dsp.data != nullptr) errorCode |= voq_flash_dsp(device, dsp.data, dsp.size);
  });
  if (mode == microcontrollerOnly || errorCode != VOQ_OK) return errorCode;
  return voq_reset(state.deviceHandle);
}

int VOQDelegate::restoreVOQ(bool writeSettings) {
  auto& state = voqState();
  if (!state.connected()) return VOQ_FAILED;
  int errorCode = VOQ_OK;
  runInTask("Restoring VOQ Settings...", true, [&](ui::ProgressTask&) {
    voq_device* device = state.deviceHandle;
    if (writeSettings) {
      // Every part is written, also after a failed one.
      errorCode |= voq_set_setup(device, &state.currentSetup);
      errorCode |= voq_set_control(device, &state.currentControl);
      errorCode |= voq_set_presets(device, &state.currentPresets);
      errorCode |= voq_set_inputs(device, &state.currentInputs);
      errorCode |= voq_set_calibration(device, &state.currentCalibration);
      if (errorCode != VOQ_OK) return;
    }
    errorCode = voq_save_to_eeprom(device);
    if (errorCode == VOQ_OK) errorCode = switchPower(device, true);
  });
  return errorCode;
}

bool VOQDelegate::readVersionAfterUpdate() {
  auto& state = voqState();
  voq_version version;
  if (!state.connected() || voq_read_version(state.deviceHandle, &version) != VOQ_OK) return false;
  state.currentVersion = version;
  state.adoptVersion(version);
  if (mainComponent) mainComponent->misc().updateVersionInfo(state.currentVersion);
  return true;
}

void VOQDelegate::updateFirmware() {
  auto& state = voqState();
  if (!state.connected()) return;
  int result = updateVOQ(fullUpdate);
  for (;;) {
    if (result == VOQ_OK && restoreVOQ(true) == VOQ_OK && readVersionAfterUpdate()) {
      tellUpdated("VOQ Firmware Update", "VOQ firmware");
      return;
    }
    const bool retry =
        ui::askOkCancel(ui::Icon::info, "WARNING: VOQ firmware update failed!",
                        "Retry updating VOQ. If it fails repeatedly,\ncontinue and save data as a "
                        "backup.\n",
                        "Retry", "Continue");
    if (!retry) {
      // Offline with every record kept, so the user can save them.
      state.closeDevice();
      updateWindowTitle(false);
      commandStatusChanged();
      return;
    }
    // Nothing runs without a device: a failed reopen is a failed attempt.
    if (!state.openDevice()) {
      result = VOQ_FAILED;
      continue;
    }
    commandStatusChanged();
    result = updateVOQ(microcontrollerOnly);
    if (result == VOQ_OK) updateVOQ(dspOnly);
  }
}

void VOQDelegate::updateFirmwareFromAbout() {
  if (!connectedForUpdate("VOQ Firmware Update")) return;
  const auto& version = voqState().currentVersion;
  if (hasCarriedFirmware(version) && hasCarriedDsp(version) &&
      !askToFlash("Notice", "VOQ has already latest firmware", "Not update VOQ", "Update VOQ"))
    return;
  updateFirmware();
}

// ==== HDMI firmware ====

void VOQDelegate::updateHDMI() {
  auto& state = voqState();
  if (!connectedForUpdate("HDMI Firmware Update")) return;
  bool saveFirst = true;
  auto& device = state.deviceRecord.version;
  if (device.hdmi_hardware != 0 && device.hdmi_hardware != hdmi20b) {
    tell("HDMI", "HDMI firmware is up to date.\n");
    return;
  }
  if (!hasCarriedFirmware(device)) {
    tell("HDMI can not be updated", "First update VOQ Firmware.\n");
    return;
  }
  if (device.hdmi_hardware == 0) {
    if (!askToFlash("HDMI hardware version unrecognisable.\n", "Do you want to update assuming HDMI 2.0b?\n",
                    "No", "Update"))
      return;
    device.hdmi_hardware = hdmi20b;
    saveFirst = false;
  } else {
    const int installed = device.hdmi_firmware_major * 1000 + device.hdmi_firmware_minor;
    if (installed == carriedHdmiFirmware) {
      if (!askToFlash("HDMI firmware is already up to date\n",
                      "Do you want to reflash the same update again?\n", "No", "Update Again"))
        return;
    } else if (installed == 0) {
      tell("HDMI has no valid firmware", "If VOQ display shows error, click it away before proceeding.\n");
      saveFirst = false;
    } else if (installed > carriedHdmiFirmware) {
      if (!askToFlash("HDMI firmware is newer than this VOQ Configuration software\n",
                      "Do you want to update HDMI to an older version?\n", "No", "Update to Older Version"))
        return;
    }
  }

  int errorCode = VOQ_OK;
  runInTask("HDMI Firmware", true, [&](ui::ProgressTask& task) {
    voq_device* box = state.deviceHandle;
    // Asked from this thread, the box is shown on the message thread.
    if (saveFirst && voq_save_to_eeprom(box) != VOQ_OK)
      tell("HDMI", "Could not save HDMI version to eeprom.\n", "Continue");
    task.setStatusMessage("Updating HDMI 2.0b HDCP");
    const voq_firmware_image hdcp = voq_firmware_hdmi_hdcp();
    errorCode = voq_flash_hdmi_parts(box, hdcp.data, hdcp.size, nullptr, 0);
    if (errorCode != VOQ_OK) return;
    task.setStatusMessage("Updating HDMI 2.0b Microcontroller");
    const voq_firmware_image microcontroller = voq_firmware_hdmi_microcontroller();
    errorCode = voq_flash_hdmi(box, microcontroller.data, microcontroller.size);
    if (errorCode != VOQ_OK) return;
    errorCode = switchPower(box, false);
    if (errorCode == VOQ_OK) errorCode = switchPower(box, true);
  });
  if (errorCode == VOQ_OK && readVersionAfterUpdate()) {
    tellUpdated("HDMI Firmware Update", "HDMI firmware");
    return;
  }
  tell("Error", "HDMI firmware update failed!\nRestart VOQ and VOQ Configuration and try again.\n");
}

// ==== Loudspeaker setup ====

void VOQDelegate::chooseLoudspeakerSetup() {
  const auto& state = voqState();
  const int model = state.modelCode();
  const LoudspeakerSetupPanel panel = makeLoudspeakerSetupPanel(model, state.currentSetup.speaker_format,
                                                                MultiselectComboBox::Variant::configuration);
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "Choose Loudspeaker Setup";
  alert.message = "See Chapter 6 of the Owner's Manual";
  alert.buttons = {{"Continue", 1, {}}, {"Cancel", 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}};
  alert.content = panel.component.get();
  if (ui::ask(alert) != 1) return;
  voq_speaker_format chosen;
  panel.dialog->getSpeakerFormat(chosen);
  setSpeakerFormat(chosen);
}
