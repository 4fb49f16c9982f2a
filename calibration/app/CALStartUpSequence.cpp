/*
 * Runs the start-up connection as a small state machine: each step method does one device call or
 * check, asks the user if it fails, and returns the next state. connect() loops until the box is
 * connected or the offline model choice is reached. The steps share the device record and handle
 * in the program state, plus the firmware number and model code that readVersion() stores for
 * later steps. Steps that give up on an open box disconnect it first.
 */
#include "CALStartUpSequence.h"

#include <cstdio>
#include <cstring>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "DeviceSession.h"
#include "ui/services.h"
#include "voq.h"

namespace {

struct Question {
  const char* title;
  const char* message;
};

const Question noConnection{"Can not connect to VOQ",
                            "Make sure VOQ is connected. Quit VOQ Configuration in case it is open."};
const Question unreadableVersion{"Can not read VOQ version", "Make sure VOQ is connected and powered on."};
const Question standby{"VOQ is currently in standby.", "Please turn it on."};

// true for "Retry", false for "Continue Offline".
bool askRetry(const Question& question) {
  return ui::askOkCancel(ui::Icon::info, question.title, question.message, "Retry", "Continue Offline");
}

// Packs both parts so that versions compare as plain integers: 4.0 becomes 4000 and 3.9 becomes
// 3009. The order holds while the minor number stays below 1000.
int firmwareNumber(const voq_version& version) {
  return version.firmware_major * 1000 + version.firmware_minor;
}

// The format needs exactly two %d, filled with major and minor: 4000 gives "4.0".
juce::String supportedVersionText(const char* format) {
  return juce::String::formatted(format, CALStartUpSequence::supportedFirmware / 1000,
                                 CALStartUpSequence::supportedFirmware % 1000);
}

}  // namespace

CALStartUpSequence::CALStartUpSequence(CALDelegate& owner) : delegate(owner) {}

int CALStartUpSequence::connect() {
  State state = State::open;
  while (state != State::connected && state != State::modelChoice) {
    switch (state) {
      case State::open:
        state = open();
        break;
      case State::version:
        state = readVersion();
        break;
      case State::windowCheck:
        state = checkWindow();
        break;
      case State::power:
        state = checkPower();
        break;
      case State::session:
        state = setSessionFlag();
        break;
      // The loop condition already ends on these two states; the cases just complete the switch.
      case State::modelChoice:
      case State::connected:
        break;
    }
  }
  return state == State::connected ? modelCode : chooseOfflineModel();
}

CALStartUpSequence::State CALStartUpSequence::open() {
  auto& program = programState();
  // The handle points at the record inside the program state, or is null after a failed open, so
  // the record must stay in place while the box is in use.
  program.deviceHandle = voq_open(&program.deviceRecord) == VOQ_OK ? &program.deviceRecord : nullptr;
  if (program.connected()) return State::version;
  return askRetry(noConnection) ? State::open : State::modelChoice;
}

CALStartUpSequence::State CALStartUpSequence::readVersion() {
  voq_version version{};
  if (voq_read_version(programState().deviceHandle, &version) == VOQ_OK) {
    firmware = firmwareNumber(version);
    modelCode = version.model_code;
    return State::windowCheck;
  }
  // Closes the box before asking, because a retry goes back to open() and starts again from a
  // closed one.
  disconnect();
  return askRetry(unreadableVersion) ? State::open : State::modelChoice;
}

CALStartUpSequence::State CALStartUpSequence::checkWindow() {
  // Just one version passes. 3.9 (3009) is reported as too old and 4.1 (4001) as too new, and both
  // go offline without offering a retry.
  if (firmware == supportedFirmware) return State::power;
  disconnect();
  if (firmware < supportedFirmware)
    ui::showMessage(ui::Icon::info, "WARNING: VOQ firmware is too old for this VOQ Calibration version!",
                    supportedVersionText("Minimum supported version: PIC %d.%d.\nPlease update VOQ firmware "
                                         "with VOQ Configuration and try again.\nGoing to offline mode."));
  else
    ui::showMessage(
        ui::Icon::info, "WARNING: VOQ Calibration is too old for VOQ's firmware version!",
        supportedVersionText("Maximum supported version: PIC %d.%d.\nPlease update VOQ Calibration "
                             "and try again.\nGoing to offline mode."));
  return State::modelChoice;
}

// A box whose power state cannot be read is treated as one whose version
// cannot be read: the user may retry or continue offline.
CALStartUpSequence::State CALStartUpSequence::checkPower() {
  int power = 0;
  if (voq_get_power_state(programState().deviceHandle, &power) != VOQ_OK) {
    std::fputs("Could not read VOQ's power status.\n", stderr);
    disconnect();
    return askRetry(unreadableVersion) ? State::open : State::modelChoice;
  }
  // Any other value counts as standby. Retry then reads the power state again on the box that is
  // still open, without repeating the version check.
  if (power == powerOn) return State::session;
  if (askRetry(standby)) return State::power;
  disconnect();
  return State::modelChoice;
}

CALStartUpSequence::State CALStartUpSequence::setSessionFlag() {
  auto& program = programState();
  // Repeats until the flag is set or the box is no longer connected after the error dialog. In the
  // second case there is nothing left to disconnect.
  while (program.connected()) {
    if (voq_set_session_flag(program.deviceHandle, 1) == VOQ_OK) return State::connected;
    delegate.showDeviceError();
  }
  return State::modelChoice;
}

void CALStartUpSequence::disconnect() { disconnectDevice(delegate); }

int CALStartUpSequence::chooseOfflineModel() {
  auto& program = programState();
  // Clears what a box opened earlier may have left in the record, so offline work does not start
  // with its data.
  std::memset(&program.deviceRecord, 0, sizeof program.deviceRecord);
  program.deviceHandle = nullptr;
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "VOQ model";
  alert.message = "Choose the VOQ model for which you want to open a calibration project.";
  // The second value is the index into models below, not the button's position: "VOQ 2" returns 1,
  // which selects VOQ_MODEL_VOQ02A.
  alert.buttons = {{"VOQ 2", 1, {}}, {"VOQ 4", 2, {}}, {"VOQ 8", 0, {}}, {"VOQ 16", 3, {}}};
  // No button answers Escape: only a pressed one picks the model, and a
  // close request brings the box to the front.
  static constexpr int models[] = {VOQ_MODEL_VOQ08A, VOQ_MODEL_VOQ02A, VOQ_MODEL_VOQ04A, VOQ_MODEL_VOQ16A};
  const int choice = ui::ask(alert);
  // An answer outside 0 to 3 falls back to entry 0, the VOQ 8, and keeps the array access in
  // range.
  return models[choice >= 0 && choice < 4 ? choice : 0];
}
