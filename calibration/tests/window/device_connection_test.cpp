// The device connection at start-up against the simulated box: retry or
// offline with a model, the firmware window, standby, the session flag.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "calibration_fixture.h"
#include "voq.h"

namespace {

using DeviceConnection = CalibrationApp;

// These titles serve twice: to match the alerts as they come up, and to check the recorded ones
// afterwards.
constexpr const char* noConnection = "Can not connect to VOQ";
constexpr const char* unreadableVersion = "Can not read VOQ version";
constexpr const char* standby = "VOQ is currently in standby.";
constexpr const char* tooOld = "WARNING: VOQ firmware is too old for this VOQ Calibration version!";
constexpr const char* tooNew = "WARNING: VOQ Calibration is too old for VOQ's firmware version!";

// Changes a copy of the persona and hands it back, so the box's other properties stay as they
// were. The third version number is fixed at 1, as the tests vary just the first two.
void setFirmware(sim::Box& box, uint8_t major, uint8_t minor) {
  auto persona = box.persona();
  persona.setFirmware(major, minor, 1);
  box.setPersona(persona);
}

// Also called from an alert's callback, to switch the box on while the start-up is waiting for an
// answer.
void setPoweredOn(sim::Box& box, bool on) {
  auto persona = box.persona();
  persona.poweredOn = on;
  box.setPersona(persona);
}

// The session-flag bytes the box received, in order.
std::vector<int> sessionFlagWrites(const sim::Box& box) {
  std::vector<int> writes;
  // Picks the writes to group 2, index 20, the address that the last test reads back with
  // box.value. Order and repeats are kept, so a comparison with {0} also rules out an earlier 1.
  for (const auto& w : box.writeLog())
    if (w.group == 2 && w.index == 20) writes.push_back(w.payload[0]);
  return writes;
}

TEST_F(DeviceConnection, AnAbsentBoxIsAskedForAgainUntilTheUserContinuesOffline) {
  box.setPresence(sim::Presence::Absent);
  ui->expectAlert(noConnection, "Make sure VOQ is connected. Quit VOQ Configuration in case it is open.",
                  "Retry");
  ui->expectAlert(noConnection, "*", "Continue Offline");
  ui->expectAlert("VOQ model", "Choose the VOQ model for which you want to open a calibration project.",
                  "VOQ 4");
  expectOfflineSetup("VOQ 4");
  start();
  // One attempt at first and at least one more after Retry; the lower bound leaves open how often
  // a single round tries.
  EXPECT_GE(box.hidCounters().openAttempts, 2);
  EXPECT_FALSE(programState().connected());
  EXPECT_EQ(window().getName(), "VOQ Calibration - offline");
  EXPECT_EQ(alertTitles(),
            juce::StringArray({noConnection, noConnection, "VOQ model", "Choose Loudspeaker Setup"}));
}

TEST_F(DeviceConnection, TheOfflineModelChoiceSetsTheModelAndTheProgramType) {
  struct Case {
    const char* button;
    int modelCode;
    int softwareType;
  };
  // The program type is a thousand times the number in the model's name, so VOQ 16 gives 16000.
  // The model code has to be looked up and is used again by the standby test.
  for (const Case& c : {Case{"VOQ 2", 577, 2000}, Case{"VOQ 4", 1089, 4000}, Case{"VOQ 8", 2113, 8000},
                        Case{"VOQ 16", 4161, 16000}}) {
    SCOPED_TRACE(c.button);
    startOffline(c.button);
    const auto& program = programState();
    EXPECT_EQ(program.currentModelCode, c.modelCode);
    EXPECT_EQ(delegate().programType(), c.softwareType);
    EXPECT_EQ(program.deviceHandle, nullptr);
    // The chosen model goes into currentModelCode alone. The device record stays empty, so an
    // offline choice cannot pass for a model read from a box.
    EXPECT_EQ(program.deviceRecord.version.model_code, 0);
    EXPECT_EQ(program.deviceSettingsSource, CALProgramState::noDeviceSettings);
    voq_setup setup;
    // The comparison below covers all bytes, padding included, and setup starts uninitialised, so
    // it relies on this call filling the whole structure.
    voq_setup_defaults(&setup, c.modelCode);
    EXPECT_EQ(std::memcmp(&setup, &program.currentSetup, sizeof setup), 0);
    EXPECT_EQ(window().getName(), "VOQ Calibration - offline");
    // Ends the program so that the next model begins with a new start.
    stop();
  }
}

TEST_F(DeviceConnection, FirmwareOtherThanFourZeroIsClosedAfterClearingTheSessionFlag) {
  struct Case {
    uint8_t major, minor;
    const char* title;
    const char* message;
  };
  // The two versions lie on either side of 4.0, the one version accepted: 3.9 is too old, 4.1 too
  // new.
  for (const Case& c :
       {Case{3, 9, tooOld,
             "Minimum supported version: PIC 4.0.\nPlease update VOQ firmware with VOQ Configuration and try "
             "again.\nGoing to offline mode."},
        Case{4, 1, tooNew,
             "Maximum supported version: PIC 4.0.\nPlease update VOQ Calibration and try again.\nGoing to "
             "offline "
             "mode."}}) {
    SCOPED_TRACE(c.title);
    setFirmware(box, c.major, c.minor);
    // The log outlives a round. Without this the second round would still hold the first one's
    // write and find {0, 0}.
    box.clearLogs();
    ui->expectAlert(c.title, c.message, "OK");
    ui->expectAlert("VOQ model", "*", "VOQ 8");
    expectOfflineSetup("VOQ 8");
    start();
    EXPECT_FALSE(programState().connected());
    // Exactly one write, and it is 0: the flag is cleared on the way out and was not set before.
    EXPECT_EQ(sessionFlagWrites(box), std::vector<int>{0});
    EXPECT_EQ(window().getName(), "VOQ Calibration - offline");
    stop();
  }
}

TEST_F(DeviceConnection, ABoxInStandbyIsAskedForUntilItIsOn) {
  setPoweredOn(box, false);
  ui->expectAlert(standby, "Please turn it on.", "Retry");
  // The first Retry finds the box still in standby and brings the question back. This one switches
  // it on before the program looks again, hence two alerts in all.
  ui->expectAlert(standby, "Please turn it on.", "Retry", [&](juce::Component*) { setPoweredOn(box, true); });
  start();
  EXPECT_TRUE(programState().connected());
  EXPECT_EQ(count("alert", standby), 2);
  EXPECT_EQ(window().getName(), "VOQ Calibration");
}

TEST_F(DeviceConnection, ContinuingOfflineFromStandbyClearsTheSessionFlagAndCloses) {
  setPoweredOn(box, false);
  box.clearLogs();
  ui->expectAlert(standby, "*", "Continue Offline");
  ui->expectAlert("VOQ model", "*", "VOQ 16");
  expectOfflineSetup("VOQ 16");
  start();
  EXPECT_FALSE(programState().connected());
  EXPECT_EQ(sessionFlagWrites(box), std::vector<int>{0});
  EXPECT_EQ(programState().currentModelCode, 4161);
}

// A power state that cannot be read is a device reply: the program goes on
// as after a version that cannot be read.
TEST_F(DeviceConnection, AnUnreadablePowerStateOffersRetryAndOffline) {
  auto fault = sim::Fault::onAddress(sim::FaultKind::NoReply, 1, 0);
  // Confines the fault to reading, so writes to this address still get through.
  fault.write = false;
  box.injectFault(fault);
  ui->expectAlert(unreadableVersion, "Make sure VOQ is connected and powered on.", "Retry");
  // The fault outlasts the first Retry, which is why the question comes twice; it is lifted when
  // the user gives up.
  ui->expectAlert(unreadableVersion, "*", "Continue Offline", [&](juce::Component*) { box.clearFaults(); });
  ui->expectAlert("VOQ model", "*", "VOQ 8");
  expectOfflineSetup("VOQ 8");
  // Capturing has to begin before the start-up, where the message is printed, and it ends with the
  // call that fetches the text.
  testing::internal::CaptureStderr();
  start();
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_NE(errors.find("Could not read VOQ's power status.\n"), std::string::npos) << errors;
  EXPECT_FALSE(programState().connected());
  EXPECT_EQ(window().getName(), "VOQ Calibration - offline");
}

TEST_F(DeviceConnection, AnUnreadableVersionOffersRetryWhichReopens) {
  // Opening reads the version once; the second reading fails.
  auto fault = sim::Fault::onAddress(sim::FaultKind::NoReply, 0, 6);
  // Lets the reading made while opening succeed and fails from the second on, so the box counts as
  // found but its version as unreadable.
  fault.from = 2;
  box.injectFault(fault);
  ui->expectAlert(unreadableVersion, "Make sure VOQ is connected and powered on.", "Retry",
                  [&](juce::Component*) { box.clearFaults(); });
  start();
  EXPECT_TRUE(programState().connected());
  // A second open shows that Retry opens the device anew and does not just repeat the reading.
  EXPECT_GE(box.hidCounters().opens, 2);
}

TEST_F(DeviceConnection, ConnectedTheBoxHoldsTheSessionFlagUntilTheProgramQuits) {
  start();
  ASSERT_TRUE(programState().connected());
  EXPECT_EQ(window().getName(), "VOQ Calibration");
  EXPECT_EQ(programState().currentModelCode, VOQ_MODEL_VOQ08A);
  EXPECT_EQ(delegate().programType(), 8000);
  // Read from the box itself while the program runs: 1 during the session, and 0 once stop has
  // returned.
  EXPECT_EQ(box.value(2, 20), std::vector<uint8_t>{1});
  EXPECT_TRUE(alertTitles().isEmpty());
  stop();
  EXPECT_EQ(box.value(2, 20), std::vector<uint8_t>{0});
}

}  // namespace
