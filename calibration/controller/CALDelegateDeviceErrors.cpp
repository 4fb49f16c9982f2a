// The sound-device rescan and the device-error dialog.

#include <cstdio>
#include <cstring>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "DeviceSession.h"
#include "ProgramWindows.h"
#include "base/utf8.h"
#include "ui/services.h"

namespace {

// Copies the names of a device list, each cut to 31 bytes, and its count;
// a byte of a name that is not part of well-formed UTF-8, or of a character
// the cut split, becomes '?'.
void copyDeviceNames(const PlayrecDeviceList& list,
                     char (&names)[PROJECT_DEVICE_SLOTS][PROJECT_DEVICE_NAME_SIZE], int32_t& count) {
  count = 0;
  for (int32_t i = 0; i < list.count && i < PROJECT_DEVICE_SLOTS; ++i) {
    const PaDeviceInfo* info = list.entries[i].info;
    std::snprintf(names[i], PROJECT_DEVICE_NAME_SIZE, "%s", info && info->name ? info->name : "");
    base_utf8_repair(names[i], strnlen(names[i], PROJECT_DEVICE_NAME_SIZE));
    count = i + 1;
  }
}

}  // namespace

void CALDelegate::rescanSoundDevices(bool playing, ProjectState& target) {
  if (playing) return;
  const PaError error = playrec_reinitialize();
  if (error != paNoError) playrec_print_error(error);
  playrec_scan_devices();
  copyDeviceNames(*playrec_input_devices(), target.input_device_names, target.n_input_devices);
  copyDeviceNames(*playrec_output_devices(), target.output_device_names, target.n_output_devices);
}

void CALDelegate::rescanWorkingSoundDevices(bool playing) { rescanSoundDevices(playing, workingState); }

void CALDelegate::showDeviceError() {
  CALProgramState& program = programState();
  // One attempt to clear the session flag: a box that refuses it is closed
  // all the same, so the dialog never waits on a box that keeps failing.
  if (program.connected() && deviceKeepsSessionFlag(*program.deviceHandle))
    voq_set_session_flag(program.deviceHandle, 0);
  closeDevice();

  while (ui::askOkCancel(
      ui::Icon::info, "An error occurred while communicating with VOQ.\n",
      "Please reconnect VOQ and retry.\nIf you go to Offline Mode now your VOQ will be left in "
      "an inconsistent state.",
      "Retry", "Go to Offline Mode")) {
    if (program.connected()) return;
    if (voq_open(&program.deviceRecord) == VOQ_OK) {
      program.deviceHandle = &program.deviceRecord;
      return;
    }
  }
  if (ProgramWindows* windows = getProgramWindows(); windows && program.mainWindow)
    windows->updateWindowTitle(*program.mainWindow, false);
  if (program.deviceSettingsSource == CALProgramState::settingsReadFromBox)
    program.deviceSettingsSource = CALProgramState::settingsHeldWithoutBox;
}
