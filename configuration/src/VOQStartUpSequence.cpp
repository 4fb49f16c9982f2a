/*
 * Connects to the device, or falls back to working offline, before the program's data is read. run
 * is a loop over steps in which each step method returns the next one, and declining a question
 * inside the loop leads to the offline step. The steps share voqState(), which holds the
 * connection, the device's record and the current version. The order matters: the power check and
 * the version window both rely on a version read earlier. Both outcomes end in readVOQdata.
 */
#include "VOQStartUpSequence.h"

#include <cstring>

#include "VOQControllerApplication.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "ui/services.h"

namespace {

// The supported window: 2000 < v <= 4000.
constexpr int oldestUnsupported = 2000;
// Also the level below which warnWhenFirmwareBehind reports connected firmware as behind.
constexpr int newestSupported = 4000;
// The power byte of a box that is on: 1 below firmware 2.7, else 2.
constexpr int firstFirmwareOnAtTwo = 2007;

// A two-button question; first is the label of the button for which ask returns true.
struct Question {
  const char* title;
  const char* message;
  const char* first;
  const char* second;
};

const Question noConnection{"Can not connect to VOQ",
                            "Make sure VOQ is connected. Quit VOQ Calibration in case it is open.", "Retry",
                            "Continue Offline"};
const Question noFirmware{"Can not connect to VOQ", "VOQ has no valid firmware installed.",
                          "Update and reset VOQ", "Continue Offline"};
const Question oldFirmware{"Can not connect to VOQ", "Too old firmware version.", "Update and reset VOQ",
                           "Continue Offline"};
const Question unreadableVersion{"Can not read VOQ version", "Make sure VOQ is connected and powered on.",
                                 "Retry", "Continue Offline"};
const Question standby{"VOQ is in standby", "Power on VOQ and retry.", "Retry", "Continue Offline"};
const Question firmwareBehind{
    "WARNING: VOQ Configuration is newer than VOQ's firmware version!",
    "Files can be loaded and saved when needed,\nbut certain functions may be disabled.\n"
    "Please update the VOQ firmware.",
    "Update VOQ", "Continue without updating"};

// true for the first button.
bool ask(const Question& question) {
  return ui::askOkCancel(ui::Icon::info, question.title, question.message, question.first, question.second);
}

// True means the user accepts installing this program's version, which resets the device's
// settings. The fixed version text is used only when no application instance exists.
bool askVersionWindow(bool programTooNew) {
  const auto version = juce::JUCEApplication::getInstance()
                           ? juce::JUCEApplication::getInstance()->getApplicationVersion()
                           : juce::String("9.0.0");
  if (programTooNew)
    return ui::askOkCancel(
        ui::Icon::info, "WARNING: VOQ Configuration is too new for VOQ's firmware version!",
        "Use an older version of VOQ Configuration.\n\nAlternatively you can upgrade to VOQ " + version +
            ".\nNote that this will reset all settings in VOQ.",
        "Upgrade and reset VOQ", "Continue Offline");
  return ui::askOkCancel(
      ui::Icon::info, "WARNING: VOQ Configuration is too old for VOQ's firmware version!",
      "Use a newer version of VOQ Configuration.\n\nAlternatively you can downgrade to VOQ " + version +
          ".\nNote that this will reset all settings in VOQ.",
      "Downgrade and reset VOQ", "Continue Offline");
}

// Reads the version into the program's record and the device's own.
bool readVersionIntoRecords() {
  auto& state = voqState();
  // On failure adoptVersion is not reached, so the device's own record is not given a version that
  // was never read.
  if (voq_read_version(state.deviceHandle, &state.currentVersion) != VOQ_OK) return false;
  state.adoptVersion(state.currentVersion);
  return true;
}

}  // namespace

VOQStartUpSequence::VOQStartUpSequence(VOQDelegate& owner) : delegate(owner) {}

int VOQStartUpSequence::firmwareNumber(const voq_version& version) {
  // Firmware 2.7 becomes 2007 and 4.0 becomes 4000. The numbers compare in version order as long
  // as the minor part stays below 1000.
  return version.firmware_major * 1000 + version.firmware_minor;
}

void VOQStartUpSequence::run() {
  voqState().clearRecords();
  Step step = Step::open;
  while (step != Step::done) {
    switch (step) {
      case Step::open:
        step = open();
        break;
      case Step::firmwareAtConnection:
        step = checkFirmwareAtConnection();
        break;
      case Step::readVersion:
        // The two version steps share one method and differ in where they go: the first argument
        // is the step to repeat on Retry, the second the step after a successful read.
        step = readVersion(Step::readVersion, Step::powerCheck);
        break;
      case Step::powerCheck:
        step = checkPower();
        break;
      case Step::readVersionAgain:
        step = readVersion(Step::readVersionAgain, Step::versionWindow);
        break;
      case Step::versionWindow:
        step = checkVersionWindow();
        break;
      case Step::offline:
        voqState().closeDevice();
        chooseOfflineModel();
        step = Step::done;
        break;
      case Step::done:
        break;
    }
  }
  // Runs for a connected device and for an offline model alike, once the current version's model
  // code has been set.
  delegate.readVOQdata();
  warnWhenFirmwareBehind();
}

VOQStartUpSequence::Step VOQStartUpSequence::open() {
  if (voqState().openDevice()) return Step::firmwareAtConnection;
  return ask(noConnection) ? Step::open : Step::offline;
}

VOQStartUpSequence::Step VOQStartUpSequence::checkFirmwareAtConnection() {
  // A box in its bootloader reports firmware 0.
  const int v = firmwareNumber(voqState().deviceRecord.version);
  // 2000 itself counts as too old; 2001 is the first number to pass.
  if (v > oldestUnsupported) return Step::readVersion;
  if (!ask(v == 0 ? noFirmware : oldFirmware)) return Step::offline;
  // Old firmware is offered the update again once its version is known.
  if (v == 0) installFirmwareAtConnection();
  return Step::readVersion;
}

void VOQStartUpSequence::installFirmwareAtConnection() {
  // A failed stage simply ends the installation. The caller goes on to readVersion in any case,
  // and that step asks the user if the device can no longer be read.
  if (delegate.updateVOQ(1) != VOQ_OK) return;
  if (!voqState().connected() || !readVersionIntoRecords()) return;
  delegate.updateVOQ(2);
}

VOQStartUpSequence::Step VOQStartUpSequence::readVersion(Step retry, Step next) {
  if (voqState().connected() && readVersionIntoRecords()) return next;
  return ask(unreadableVersion) ? retry : Step::offline;
}

VOQStartUpSequence::Step VOQStartUpSequence::checkPower() {
  auto& state = voqState();
  // Firmware 2.6 gives 2006 and expects 1; 2.7 gives 2007 and expects 2.
  const int expected = firmwareNumber(state.currentVersion) < firstFirmwareOnAtTwo ? 1 : 2;
  for (;;) {
    int power = 0;
    // A lost connection or failed query goes offline without a question; the standby question is
    // kept for a power value that was read but differs from the expected one.
    if (!state.connected() || voq_get_power_state(state.deviceHandle, &power) != VOQ_OK) return Step::offline;
    if (power == expected) return Step::readVersionAgain;
    if (!ask(standby)) return Step::offline;
  }
}

VOQStartUpSequence::Step VOQStartUpSequence::checkVersionWindow() {
  const int v = firmwareNumber(voqState().currentVersion);
  if (v > oldestUnsupported && v <= newestSupported) return Step::done;
  // Only numbers outside the window get here: 2000 or less asks about an upgrade, 4001 or more
  // about a downgrade.
  if (!askVersionWindow(v <= oldestUnsupported)) return Step::offline;
  return updateAcrossVersionWindow() ? Step::done : Step::offline;
}

bool VOQStartUpSequence::updateAcrossVersionWindow() {
  if (delegate.updateVOQ(1) == VOQ_OK) {
    // The version is read again between the two stages, and the second stage is skipped if that
    // fails. The result tells whether the device is still connected, not whether the update
    // succeeded, so the sequence can finish online after a failed stage.
    if (!voqState().connected() || !readVersionIntoRecords()) return voqState().connected();
    if (delegate.updateVOQ(2) == VOQ_OK) delegate.restoreVOQ(false);
  }
  return voqState().connected();
}

void VOQStartUpSequence::chooseOfflineModel() {
  auto& state = voqState();
  // Clears what an earlier connection left in the device's record; the chosen model goes into
  // currentVersion instead.
  std::memset(&state.deviceRecord, 0, sizeof state.deviceRecord);
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "VOQ model";
  alert.message = "Choose the VOQ model for which you want to edit settings.";
  alert.buttons = {{"VOQ 2", 1, {}}, {"VOQ 4", 2, {}}, {"VOQ 8", 0, {}}, {"VOQ 16", 3, {}}};
  // No button answers Escape: only a pressed one picks the model, and a
  // close request brings the box to the front.
  static constexpr int models[] = {VOQ_MODEL_VOQ08A, VOQ_MODEL_VOQ02A, VOQ_MODEL_VOQ04A, VOQ_MODEL_VOQ16A};
  // The buttons' numbers index models, not their order on screen: "VOQ 2" is 1 and picks
  // VOQ_MODEL_VOQ02A. An answer outside 0 to 3 falls back to entry 0, the VOQ 8.
  const int choice = ui::ask(alert);
  state.currentVersion.model_code = models[choice >= 0 && choice < 4 ? choice : 0];
}

void VOQStartUpSequence::warnWhenFirmwareBehind() {
  const auto& state = voqState();
  if (!state.connected()) return;
  const auto& version = state.currentVersion;
  const int dsp = version.dsp_major * 1000 + version.dsp_minor;
  // All three conditions must hold to stay silent: 4.0 with patch 1 and DSP 6.0 passes, while
  // patch 0, or DSP 5.9 (5009), brings up the warning.
  const bool current =
      firmwareNumber(version) >= newestSupported && version.firmware_patch != 0 && dsp >= 6000;
  if (!current && ask(firmwareBehind)) delegate.updateFirmware();
}
