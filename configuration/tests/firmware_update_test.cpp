/*
 * Runs the microcontroller, DSP and HDMI updates against a simulated box and checks what was
 * flashed, in which order, and what the program knows and shows afterwards. A persona gives the
 * box its versions, settings and HDMI board; it is set before start-up where the program has to
 * find old firmware, because the warning is raised there. The follow-up dialogs are then scripted
 * and the About box is opened, which leads to both kinds of update. The update runs to its end
 * inside that call, so the checks come straight after it. Two tests call the delegate's update and
 * restore steps directly to look at their results.
 */
#include <cstring>

#include "VOQControlsComponent.h"
#include "VOQOutputsComponent.h"
#include "base/clock.h"
#include "tab_test_support.h"
#include "testsupport/real_dialogs.h"
#include "testsupport/user_input.h"
#include "testsupport/window_manager.h"

namespace {

constexpr const char* firmwareBehind = "WARNING: VOQ Configuration is newer than VOQ's firmware version!";
constexpr const char* updateFailed = "WARNING: VOQ firmware update failed!";
constexpr const char* firmwareUpdate = "VOQ Firmware Update";
constexpr const char* hdmiUpdate = "HDMI Firmware Update";
const juce::KeyPress escape(juce::KeyPress::escapeKey);

// The program expects firmware 4.0.1 and DSP 6.0. Patch 1 with DSP 6 therefore starts quietly,
// while patch 0 or DSP 5 is enough to raise the "newer than VOQ's firmware" warning.
sim::Persona withVersions(uint16_t model, uint8_t patch, uint8_t dspMajor) {
  auto persona = sim::defaultPersona(model);
  persona.setFirmware(4, 0, patch);
  persona.dspMajor = dspMajor;
  return persona;
}

// The steps of a full update as the box saw them, each once in a row.
std::vector<std::string> powerAndFlashSteps(const sim::Box& box) {
  std::vector<std::string> steps;
  for (const auto& r : box.requestLog()) {
    // A request that did not reach the box changed nothing there, so it is not a step.
    if (!r.delivered) continue;
    std::string step;
    if (r.personality == sim::Personality::Bootloader) {
      step = "flash";
    } else {
      // The low six bits of byte 1 are the group, 0x40 marks a write, byte 2 is the index and byte
      // 3 the first value. Bytes 0x41, 0, 0 are thus a write of 0 to group 1, index 0, which is
      // "standby"; any other value there is "on".
      const int group = r.report[1] & 0x3F, index = r.report[2];
      const bool write = (r.report[1] & 0x40) != 0;
      if (write && group == 1 && index == 0) step = r.report[3] == 0 ? "standby" : "on";
      if (group == 0 && index == 5) step = "restart";
      if (group == 0 && index == 24) step = "store";
      if (write && group == 6 && index == 0) step = "settings";
    }
    // Runs of the same step collapse, so many flash requests give one "flash". A step that comes
    // back after a different one is listed again, which makes a repeated or misplaced phase
    // visible.
    if (!step.empty() && (steps.empty() || steps.back() != step)) steps.push_back(step);
  }
  return steps;
}

// Compares whole structs, padding included, so it also notices changes in fields that no check
// names.
bool sameBytes(const void* a, const void* b, size_t n) { return std::memcmp(a, b, n) == 0; }

}  // namespace

class FirmwareUpdate : public ConfigurationApp {
 protected:
  // A box with firmware 4.0.0 and DSP 5.0, which start-up finds behind.
  void startBehind(uint16_t model = VOQ_MODEL_VOQ08A) {
    box.setPersona(withVersions(model, 0, 5));
    // Must be scripted before start(), because the warning appears during start-up.
    ui->expectAlert(firmwareBehind, "*", "Continue without updating");
    start();
  }
  // Scripts the answer to the About box that about() opens. Alerts are answered in order, so
  // dialogs that follow from the button are scripted between the two calls.
  void expectAbout(const juce::String& button) { ui->expectAlert("VOQ Configuration", "*", button); }
  // A failed ASSERT leaves this helper but not the test that called it.
  void about() { ASSERT_TRUE(invoke(VOQDelegate::aboutCommand)); }

  // Searches everything shown so far in the test, so the counts taken from it add up over several
  // updates.
  std::vector<sim::ScriptedUi::Shown> tasks(const juce::String& title) {
    std::vector<sim::ScriptedUi::Shown> found;
    for (const auto& shown : ui->shown())
      if (shown.kind == "task" && shown.title == title) found.push_back(shown);
    return found;
  }
  // Looks at both copies of the versions, the current one and the device record, since an update
  // has to refresh the two together.
  bool hasVersions(int major, int minor, int patch, int dspMajor) {
    const auto& v = state().currentVersion;
    return v.firmware_major == major && v.firmware_minor == minor && v.firmware_patch == patch &&
           v.dsp_major == dspMajor && v.dsp_minor == 0 &&
           state().deviceRecord.version.firmware_patch == patch &&
           state().deviceRecord.version.dsp_major == dspMajor;
  }
};

// About, "VOQ Firmware Update": standby, microcontroller and DSP flashed,
// restart, every setting written back and stored, power on; the program
// then knows the new versions and tells them.
TEST_F(FirmwareUpdate, FromTheAboutBoxEndToEnd) {
  startBehind();
  // The box lost a setting the program still holds: the restore brings it back.
  ASSERT_EQ(voq_set_output_gain(state().deviceHandle, 2, -12.0f), VOQ_OK);
  // The library call above went past the delegate, so the program's record still holds the old
  // gain. If the two were equal, the restore check at the end would prove nothing.
  const float programGain = state().currentCalibration.outputs[2].gain_dB;
  ASSERT_NE(programGain, -12.0f);
  // Drops the start-up requests and the write above, so that the step list holds the update alone.
  box.clearLogs();
  // The HDMI board keeps what it had, so the message names the box's own.
  auto persona = box.persona();
  // Set after start-up, so the program has not read it yet. The closing message must show 51 as
  // hexadecimal 33, in "38-2E-33", which it can know only by reading the box again.
  persona.hdmiFirmwareMinor = 51;
  box.setPersona(persona);

  expectAbout("VOQ Firmware Update");
  // The versions the box reports after its restart, not the images'.
  ui->expectAlert(firmwareUpdate,
                  "The VOQ firmware update has finished. VOQ now runs:\n\n"
                  "PIC Version 4.0.1\nDSP Version 6.0\nHDMI Version 38-2E-33\n",
                  "OK");
  about();

  const auto flashing = tasks("VOQ Firmware");
  ASSERT_EQ(flashing.size(), 1u);
  EXPECT_EQ(flashing[0].status, juce::StringArray({"Updating Microcontroller", "Updating DSP"}));
  // A single value outside 0 to 1, which JUCE's progress bar shows as activity of unknown length.
  EXPECT_EQ(flashing[0].progress, std::vector<double>{-1});
  EXPECT_EQ(tasks("Restoring VOQ Settings...").size(), 1u);
  // An exact comparison also rules out extra phases. The settings must come before the store, or
  // the store would keep values that have not been restored yet.
  EXPECT_EQ(powerAndFlashSteps(box),
            (std::vector<std::string>{"standby", "flash", "restart", "settings", "store", "on"}));

  EXPECT_TRUE(state().connected());
  EXPECT_TRUE(hasVersions(4, 0, 1, 6));
  auto& info = mainComponent().misc().info();
  EXPECT_EQ(info.value(VOQInfoGroup::firmwareVersion).getText(), "4.0.1");
  EXPECT_EQ(info.value(VOQInfoGroup::dspVersion).getText(), "6.0");
  persona = box.persona();
  // Checked on the box itself, so that a record updated without real flashing would be noticed.
  EXPECT_EQ(persona.firmwarePatch, 1);
  EXPECT_EQ(persona.dspMajor, 6);
  EXPECT_EQ(box.powerState(), 2);
  EXPECT_EQ(box.restartCount(), 1);
  EXPECT_EQ(box.storeCount(), 1);
  voq_calibration onBox;
  ASSERT_EQ(voq_get_calibration(state().deviceHandle, &onBox), VOQ_OK);
  // The program's value wins over the -12 dB the box held before the update.
  EXPECT_FLOAT_EQ(onBox.outputs[2].gain_dB, programGain);
  EXPECT_TRUE(box.violationLog().empty());
  EXPECT_EQ(window().getName(), "VOQ Configuration");
}

// With a window manager and the program's own windows: after the About
// box, the update's progress windows and its closing message, one click on
// "File" opens that menu.
TEST_F(FirmwareUpdate, TheFirstClickAfterItsProgressWindowsReachesTheMenu) {
  // Created before the program starts, so that its windows open under the window manager, and kept
  // alive to the end of the test.
  const testsupport::WindowManagerScope windowManager;
  ASSERT_TRUE(testsupport::WindowManagerScope::runs())
      << "no window manager: openbox (scripts/setup) did not start";
  startBehind();
  const testsupport::RealDialogs dialogs({"VOQ Firmware Update", "OK"});
  // Invoked asynchronously, so the call returns at once and the dialogs are answered while the
  // loop below pumps messages.
  ASSERT_TRUE(app->getCommandManager()->invokeDirectly(VOQDelegate::aboutCommand, true));
  // Two answers are not enough to go on: a window that is still modal would keep the click from
  // reaching the menu bar.
  ASSERT_TRUE(testsupport::pumpMessagesUntil(
      [&] { return dialogs.answered() == 2 && juce::Component::getNumCurrentlyModalComponents() == 0; },
      4 * testsupport::UserInput::patienceMs));
  EXPECT_TRUE(hasVersions(4, 0, 1, 6));
  auto* bar = dynamic_cast<juce::MenuBarComponent*>(window().getMenuBarComponent());
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(testsupport::UserInput::menuOpensAtOneClick(*bar, "File"));
}

// The About box's buttons keep their order and results; Escape only closes it.
TEST_F(FirmwareUpdate, EscapeOnlyClosesTheAboutBox) {
  start();
  box.clearLogs();
  ui->expectAlertKey("VOQ Configuration", "*", escape);
  about();
  const auto shown = ui->shown().back();
  EXPECT_EQ(shown.buttons, juce::StringArray({"Close", "VOQ Firmware Update", "HDMI Firmware Update"}));
  // Escape gives 1, and neither a request nor a second alert follows, so 1 has to stand for
  // closing.
  EXPECT_EQ(shown.result, 1);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_EQ(alertTitles().size(), 1);
}

TEST_F(FirmwareUpdate, LatestFirmwareIsOnlyReflashedOnRequest) {
  start();
  expectAbout("VOQ Firmware Update");
  ui->expectAlert("Notice", "VOQ has already latest firmware", "Not update VOQ");
  about();
  expectAbout("VOQ Firmware Update");
  ui->expectAlertKey("Notice", "*", escape);  // dismissing is declining
  about();
  // Checked before the third round, because tasks() would also count the update accepted there.
  EXPECT_TRUE(tasks("VOQ Firmware").empty());

  expectAbout("VOQ Firmware Update");
  ui->expectAlert("Notice", "*", "Update VOQ");
  ui->expectAlert(firmwareUpdate, "*", "OK");
  about();
  EXPECT_EQ(tasks("VOQ Firmware").size(), 1u);
  EXPECT_TRUE(hasVersions(4, 0, 1, 6));
  EXPECT_TRUE(state().connected());
}

// Each model gets its own DSP image (the box reports DSP 0.0 and logs a
// violation for a wrong one); a model without an image gets none.
TEST_F(FirmwareUpdate, DspImageFollowsTheModel) {
  struct Case {
    uint16_t model;
    bool aes;
    bool hasImage;
  };
  for (const Case& c : {Case{VOQ_MODEL_VOQ04A, false, true}, Case{VOQ_MODEL_VOQ08A, false, true},
                        Case{VOQ_MODEL_VOQ16A, false, true}, Case{VOQ_MODEL_VOQ16A, true, true},
                        Case{VOQ_MODEL_ZUMATIC, false, false}}) {
    SCOPED_TRACE(testing::Message() << c.model << (c.aes ? " with AES" : ""));
    // The microcontroller is current and the DSP is behind, so the start-up warning comes from the
    // DSP alone.
    auto persona = withVersions(c.model, 1, 5);
    persona.aesOutput = c.aes;
    box.setPersona(persona);
    box.clearLogs();
    ui->expectAlert(firmwareBehind, "*", "Continue without updating");
    start();
    // The box outlives stop() and start(), and its counters run on from case to case, so restarts
    // are compared with this starting value.
    const int restarts = box.restartCount();
    const auto flashedBefore = box.dspFlash();
    // Argument 2 updates the DSP and 1 the microcontroller. A model without an image still gets
    // VOQ_OK and one restart; its flash and its DSP version stay as they were.
    EXPECT_EQ(delegate().updateVOQ(2), VOQ_OK);
    EXPECT_EQ(box.persona().dspMajor, c.hasImage ? 6 : 5);
    EXPECT_EQ(box.dspFlash() != flashedBefore, c.hasImage);
    EXPECT_EQ(box.restartCount(), restarts + 1);
    EXPECT_TRUE(box.violationLog().empty());
    // The microcontroller alone never restarts the box.
    EXPECT_EQ(delegate().updateVOQ(1), VOQ_OK);
    EXPECT_EQ(box.restartCount(), restarts + 1);
    stop();
  }
}

// A box that never reports standby, or never comes back on, ends the step
// after 60 s with failure 1 instead of holding the program.
TEST_F(FirmwareUpdate, PowerPollsGiveUpAfterAMinute) {
  start();
  sim::Fault alwaysOn = sim::Fault::onAddress(sim::FaultKind::ReplaceData, 1, 0);
  // Limits the fault to reads: the standby command goes through, but the power state keeps coming
  // back as 2, fully on.
  alwaysOn.write = false;
  alwaysOn.data = {2};
  box.injectFault(alwaysOn);
  uint64_t begin = base_clock_now_us();
  EXPECT_EQ(delegate().updateVOQ(0), VOQ_FAILED);
  uint64_t took = base_clock_now_us() - begin;
  // The clock counts microseconds, so this is 60 s; the upper bound leaves 3 s for the requests
  // around the wait.
  EXPECT_GE(took, 60'000'000u);
  EXPECT_LT(took, 63'000'000u);
  EXPECT_TRUE(tasks("VOQ Firmware").empty());
  // The update gave up while waiting for standby, before any flashing or restart.
  EXPECT_EQ(box.restartCount(), 0);
  box.clearFaults();

  box.setPowerOnSequence({{0, 1}});  // on, but never fully
  begin = base_clock_now_us();
  // The same limit holds for the wait after power-on: state 1 is reported and 2 does not follow.
  // The failure leaves the device open.
  EXPECT_EQ(delegate().restoreVOQ(false), VOQ_FAILED);
  took = base_clock_now_us() - begin;
  EXPECT_GE(took, 60'000'000u);
  EXPECT_LT(took, 70'000'000u);
  EXPECT_TRUE(state().connected());
}

// A failed update asks again; a "Retry" whose reopen fails is a failed
// attempt (nothing runs without a device); "Retry" with the box back
// finishes the update.
TEST_F(FirmwareUpdate, RetryRunsOnlyWithAnOpenDevice) {
  startBehind();
  // Makes the microcontroller's flash read back differently from what was written, so the first
  // attempt fails its comparison.
  box.setPicReadBackDifference(0x7000);
  expectAbout("VOQ Firmware Update");
  ui->expectAlert(updateFailed,
                  "Retry updating VOQ. If it fails repeatedly,\ncontinue and save data as a backup.\n",
                  "Retry", [this](juce::Component*) { box.setPresence(sim::Presence::Absent); });
  // By now the box is absent, so the first "Retry" could not reopen it and this second alert
  // appears. The callback brings the box back in its bootloader, and the next attempt has to start
  // from there.
  ui->expectAlert(updateFailed, "*", "Retry", [this](juce::Component*) {
    box.setPicReadBackDifference(std::nullopt);
    box.setPresence(sim::Presence::Bootloader);
  });
  ui->expectAlert(firmwareUpdate, "*", "OK");
  about();

  // The full update, then microcontroller and DSP after the second "Retry".
  EXPECT_EQ(tasks("VOQ Firmware").size(), 3u);
  EXPECT_EQ(count("alert", updateFailed), 2);
  EXPECT_TRUE(state().connected());
  EXPECT_TRUE(hasVersions(4, 0, 1, 6));
  EXPECT_EQ(box.powerState(), 2);
}

// A box that forgets changes at power-off is read again before flashing, so
// the restore writes back what it holds.
TEST_F(FirmwareUpdate, ForgetfulBoxIsReadAgainBeforeFlashing) {
  auto persona = withVersions(VOQ_MODEL_VOQ08A, 0, 5);
  persona.settings.setup.save_off = 1;
  box.setPersona(persona);
  ui->expectAlert(firmwareBehind, "*", "Continue without updating");
  start();
  ASSERT_EQ(state().currentSetup.save_off, 1);
  // Changes the box behind the program's back; only a fresh reading can bring this value into the
  // record.
  ASSERT_EQ(voq_set_output_gain(state().deviceHandle, 1, -7.0f), VOQ_OK);
  expectAbout("VOQ Firmware Update");
  ui->expectAlert(firmwareUpdate, "*", "OK");
  about();
  // Once at start-up and once before flashing.
  EXPECT_EQ(tasks("Reading data from VOQ...").size(), 2u);
  // With save_off at 1 the box's value wins, the reverse of the end-to-end test, where the
  // program's value replaced the box's.
  EXPECT_FLOAT_EQ(state().currentCalibration.outputs[1].gain_dB, -7.0f);
  EXPECT_FLOAT_EQ(static_cast<float>(mainComponent().outputs().channels().strip(1).gainSlider().getValue()),
                  -7.0f);
  EXPECT_TRUE(hasVersions(4, 0, 1, 6));
}

// When that reading fails and the user goes offline, the update ends as
// failed before anything is flashed and the records read before stay.
TEST_F(FirmwareUpdate, OfflineDuringTheReadingKeepsTheRecords) {
  auto persona = withVersions(VOQ_MODEL_VOQ08A, 0, 5);
  persona.settings.setup.save_off = 1;
  // A gain set apart from the other outputs, so that a record reset to defaults would be noticed
  // at the end.
  persona.settings.calibration.outputs[3].gain_dB = -4.5f;
  box.setPersona(persona);
  ui->expectAlert(firmwareBehind, "*", "Continue without updating");
  start();
  const auto calibration = state().currentCalibration;
  const auto setup = state().currentSetup;
  const auto presets = state().currentPresets;
  // Injected after start(), so the first reading succeeds and fills the records, and the one made
  // by the update fails.
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 3, 7));
  expectAbout("VOQ Firmware Update");
  ui->expectAlert(communicationError, "*", "Go to Offline Mode");
  ui->expectAlert(updateFailed, "*", "Continue");
  about();

  EXPECT_TRUE(tasks("VOQ Firmware").empty());
  EXPECT_EQ(box.persona().firmwarePatch, 0);
  EXPECT_FALSE(state().connected());
  EXPECT_EQ(window().getName(), "VOQ Configuration - offline");
  // The reading broke off part of the way through, so whole records are compared: none may be left
  // half replaced.
  EXPECT_TRUE(sameBytes(&calibration, &state().currentCalibration, sizeof calibration));
  EXPECT_TRUE(sameBytes(&setup, &state().currentSetup, sizeof setup));
  EXPECT_TRUE(sameBytes(&presets, &state().currentPresets, sizeof presets));
  EXPECT_FLOAT_EQ(state().currentCalibration.outputs[3].gain_dB, -4.5f);
}

TEST_F(FirmwareUpdate, ContinueAfterAFailedRestoreGoesOfflineWithTheRecords) {
  startBehind();
  // Set after start-up, so the first power-on is normal and the wait for full power during the
  // restore is what fails.
  box.setPowerOnSequence({{0, 1}});
  const auto calibration = state().currentCalibration;
  expectAbout("VOQ Firmware Update");
  ui->expectAlert(updateFailed, "*", "Continue");
  about();
  EXPECT_FALSE(state().connected());
  EXPECT_EQ(window().getName(), "VOQ Configuration - offline");
  EXPECT_TRUE(sameBytes(&calibration, &state().currentCalibration, sizeof calibration));
}

// ==== HDMI ====

struct HdmiCase {
  const char* label;
  uint8_t hardware;
  // 4651 means 46.51: divided by 100 it gives major 46, and the remainder is minor 51.
  int firmware;                                                // major * 100 + minor of the HDMI firmware
  uint8_t patch;                                               // of the box's firmware
  std::vector<std::pair<juce::String, juce::String>> answers;  // title, button ("" = Escape)
  bool flashed;
  // Whether the box stores its settings once before the flash. This is expected for a recognised
  // board with a valid version, and not when the board or its firmware cannot be identified.
  bool savedFirst;
};

// GoogleTest uses this to name a case in its messages instead of dumping the struct's bytes.
void PrintTo(const HdmiCase& c, std::ostream* os) { *os << c.label; }

class HdmiUpdate : public FirmwareUpdate, public ::testing::WithParamInterface<HdmiCase> {};

TEST_P(HdmiUpdate, FollowsTheBoardAndItsFirmware) {
  const auto& c = GetParam();
  auto persona = withVersions(VOQ_MODEL_VOQ16A, c.patch, 6);
  persona.hdmiHardware = c.hardware;
  persona.hdmiFirmwareMajor = static_cast<uint8_t>(c.firmware / 100);
  persona.hdmiFirmwareMinor = static_cast<uint8_t>(c.firmware % 100);
  box.setPersona(persona);
  // The DSP is current in these cases, so the patch number alone decides whether start-up warns.
  if (c.patch != 1) ui->expectAlert(firmwareBehind, "*", "Continue without updating");
  start();
  // Stores are counted from here, so that one made during start-up would not be taken for the
  // store before flashing.
  const int stores = box.storeCount();
  expectAbout("HDMI Firmware Update");
  for (const auto& [title, button] : c.answers) {
    if (button.isEmpty())
      ui->expectAlertKey(title, "*", escape);
    else
      ui->expectAlert(title, "*", button);
  }
  if (c.flashed)
    ui->expectAlert(hdmiUpdate,
                    "The HDMI firmware update has finished. VOQ now runs:\n\n"
                    "PIC Version 4.0." +
                        juce::String(c.patch) + "\nDSP Version 6.0\nHDMI Version 38-2E-34\n",
                    "OK");
  about();

  const auto flashing = tasks("HDMI Firmware");
  EXPECT_EQ(flashing.size(), c.flashed ? 1u : 0u);
  EXPECT_EQ(box.hdmiPartsWrittenCount(), c.flashed ? 1 : 0);
  EXPECT_EQ(box.storeCount() - stores, c.savedFirst ? 1 : 0);
  if (c.flashed) {
    EXPECT_EQ(flashing[0].status,
              juce::StringArray({"Updating HDMI 2.0b HDCP", "Updating HDMI 2.0b Microcontroller"}));
    // 46 and 52 are 2E and 34 in hexadecimal, the "38-2E-34" of the closing message.
    EXPECT_EQ(state().currentVersion.hdmi_firmware_major, 46);
    EXPECT_EQ(state().currentVersion.hdmi_firmware_minor, 52);
    EXPECT_EQ(state().deviceRecord.version.hdmi_firmware_minor, 52);
    EXPECT_EQ(box.powerState(), 2);
  }
  EXPECT_TRUE(state().connected());
  EXPECT_TRUE(box.violationLog().empty());
}

// Boards 0x0B and 0x2C end with a notice whatever their firmware number, and patch 0 blocks the
// update until the box's own firmware is current. For 0x38 the version decides: below 46.52 it is
// flashed without a question, at 46.52 or above the user is asked, and 0 counts as no valid
// firmware and is flashed after a notice.
const std::vector<HdmiCase> hdmiCases = {
    {"HDMI 1.4 is up to date", 0x0B, 4651, 1, {{"HDMI", "OK"}}, false, false},
    {"HDMI 2.0 is up to date", 0x2C, 0, 1, {{"HDMI", "OK"}}, false, false},
    {"older VOQ firmware first", 0x38, 4651, 0, {{"HDMI can not be updated", "OK"}}, false, false},
    {"46.51 is updated without a question", 0x38, 4651, 1, {}, true, true},
    {"46.52 reflashed on request",
     0x38,
     4652,
     1,
     {{"HDMI firmware is already up to date\n", "Update Again"}},
     true,
     true},
    {"46.52 not reflashed", 0x38, 4652, 1, {{"HDMI firmware is already up to date\n", "No"}}, false, false},
    {"46.53 downgraded on request",
     0x38,
     4653,
     1,
     {{"HDMI firmware is newer than this VOQ Configuration software\n", "Update to Older Version"}},
     true,
     true},
    {"46.53 kept when the question is dismissed",
     0x38,
     4653,
     1,
     {{"HDMI firmware is newer than this VOQ Configuration software\n", ""}},
     false,
     false},
    {"no valid HDMI firmware", 0x38, 0, 1, {{"HDMI has no valid firmware", "OK"}}, true, false},
    {"unrecognised board updated as HDMI 2.0b",
     0,
     4651,
     1,
     {{"HDMI hardware version unrecognisable.\n", "Update"}},
     true,
     false},
    {"unrecognised board left alone",
     0,
     4651,
     1,
     {{"HDMI hardware version unrecognisable.\n", ""}},
     false,
     false},
};

INSTANTIATE_TEST_SUITE_P(
    Cases, HdmiUpdate, ::testing::ValuesIn(hdmiCases), [](const ::testing::TestParamInfo<HdmiCase>& info) {
      // GoogleTest does not accept spaces or dots in case names, so "46.52 not reflashed" becomes
      // "4652notreflashed". Labels must still differ from each other after this.
      juce::String name(info.param.label);
      return name.retainCharacters("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
          .toStdString();
    });

// The store before flashing fails: the box telling so is shown on the
// message thread while the task waits, and the flash goes on.
TEST_F(FirmwareUpdate, HdmiTaskAsksFromTheMessageThread) {
  auto persona = sim::defaultPersona(VOQ_MODEL_VOQ16A);
  // Version 46.51 is updated without a question, so the failed store is the one thing that raises
  // an alert before the closing message.
  persona.hdmiFirmwareMinor = 51;
  box.setPersona(persona);
  start();
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 0, 24));
  bool onMessageThread = false;
  expectAbout("HDMI Firmware Update");
  // The callback runs while the alert is being answered, so it sees the thread the alert is shown
  // on, not the one that runs the update.
  ui->expectAlert("HDMI", "Could not save HDMI version to eeprom.\n", "Continue", [&](juce::Component*) {
    onMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
  });
  ui->expectAlert(hdmiUpdate, "*", "OK");
  about();
  EXPECT_TRUE(onMessageThread);
  EXPECT_EQ(state().currentVersion.hdmi_firmware_minor, 52);
}

TEST_F(FirmwareUpdate, HdmiFailureIsReported) {
  struct Case {
    const char* label;
    std::function<void(sim::Box&)> arrange;
  };
  // One case fails while the firmware is being sent, the other while waiting for full power; both
  // must end in the same alert.
  const Case cases[] = {
      {"a chunk that always fails",
       [](sim::Box& b) { b.injectFault(sim::Fault::onAddress(sim::FaultKind::Refusal, 0, 8)); }},
      {"power never fully on again",
       [](sim::Box& b) {
         b.setPowerOnSequence({{0, 1}});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto persona = sim::defaultPersona(VOQ_MODEL_VOQ16A);
    persona.hdmiFirmwareMinor = 51;
    box.setPersona(persona);
    start();
    // Applied after start(), so that start-up is not disturbed and the update is the first to meet
    // the failure.
    c.arrange(box);
    expectAbout("HDMI Firmware Update");
    ui->expectAlert("Error",
                    "HDMI firmware update failed!\nRestart VOQ and VOQ Configuration and try again.\n", "OK");
    about();
    // The record must not claim the new version after a failure, even when the failure lies in the
    // power wait.
    EXPECT_EQ(state().currentVersion.hdmi_firmware_minor, 51);
    stop();
    // Faults and the power sequence belong to the box and outlive stop(), so they are reset before
    // the next case starts.
    box.clearFaults();
    box.setPowerOnSequence({});
  }
}

// Offline each update button says why nothing happens.
TEST_F(FirmwareUpdate, OfflineNothingIsUpdatedAndTheUserIsToldWhy) {
  startOffline("VOQ 8");
  const char* why =
      "VOQ is not connected: only a connected VOQ can be updated.\n"
      "Connect VOQ and start VOQ Configuration again.\n";
  expectAbout("HDMI Firmware Update");
  ui->expectAlert("HDMI Firmware Update", why, "OK");
  about();
  expectAbout("VOQ Firmware Update");
  ui->expectAlert("VOQ Firmware Update", why, "OK");
  about();
  // The explanation comes in place of the update: no progress window was opened for either button.
  EXPECT_TRUE(tasks("VOQ Firmware").empty());
  EXPECT_TRUE(tasks("HDMI Firmware").empty());
}
