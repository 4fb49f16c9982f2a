// The sound-device rescan and the device-error dialog against the simulated
// box and sound card.

#include <cstring>
#include <string>

#include "CALDelegateInternals.h"
#include "controller_rig.h"

namespace {

// The rescan tests give the controller a record to fill and compare it with what the simulated
// card offers, fails to offer or must not be asked for. The dialog tests queue the user's answers
// first and then call showDeviceError(), which returns when the dialog has been dealt with. What
// is left behind is read from the program state and from the simulated box, which keeps the writes
// it received. Both groups depend on faults, presence and answers being arranged before the call
// under test.
class SoundDeviceRescan : public ControllerRig {
 protected:
  ProjectState& record() { return internals(*delegate).workingState; }
};

// The card's default table lists three inputs and four outputs; one of each
// has a name of 40 characters.
TEST_F(SoundDeviceRescan, ListsTheCardsDevicesWithNamesCutTo31Characters) {
  const std::string longName = "Sim Studio Interface With A Long Name 40";
  ASSERT_EQ(longName.size(), 40u);
  delegate->rescanSoundDevices(false, record());

  ASSERT_EQ(record().n_input_devices, 3);
  EXPECT_STREQ(record().input_device_names[0], "Sim Duplex 8x8");
  EXPECT_STREQ(record().input_device_names[1], "Sim Mic Box");
  EXPECT_EQ(std::string(record().input_device_names[2]), longName.substr(0, 31));
  ASSERT_EQ(record().n_output_devices, 4);
  EXPECT_STREQ(record().output_device_names[2], "Sim Headphones");
  EXPECT_EQ(std::string(record().output_device_names[3]), longName.substr(0, 31));
}

TEST_F(SoundDeviceRescan, ChangesNothingWhilePlaying) {
  // The names and the count are filled with values the card would not give, so even a partial
  // rescan would show in the byte comparison. The first argument below says that something is
  // playing.
  std::memset(record().input_device_names, 'x', sizeof record().input_device_names);
  record().n_input_devices = 40;
  const ProjectState before = record();
  delegate->rescanSoundDevices(true, record());
  EXPECT_EQ(std::memcmp(&before, &record(), sizeof before), 0);
}

TEST_F(SoundDeviceRescan, AFailedInitialisationIsPrintedAndLeavesTheCardUninitialised) {
  // Just the next initialisation fails. The capture has to start before the rescan, or the message
  // would go to the real error output.
  card.failNext(sim::SoundCardCall::Initialize, paInternalError);
  testing::internal::CaptureStderr();
  delegate->rescanSoundDevices(false, record());
  EXPECT_EQ(
      testing::internal::GetCapturedStderr(),
      "An error occurred while using the portaudio stream\nError number: " + std::to_string(paInternalError) +
          "\nError message: " + Pa_GetErrorText(paInternalError) + "\n");
  EXPECT_EQ(record().n_input_devices, 0);
  EXPECT_EQ(record().n_output_devices, 0);

  // The four outputs show that the failed attempt did not leave the card marked as initialised:
  // this call really initialised it, and the scan could list its devices.
  playrec_init();  // initialises only when the mark is clear
  playrec_scan_devices();
  EXPECT_EQ(playrec_output_devices()->count, 4);
}

// A running buffer playback keeps its stream through a test sweep: the
// sweep's rescan leaves the card alone.
TEST_F(SoundDeviceRescan, ATestSweepLeavesARunningBufferPlaybackAlone) {
  ASSERT_EQ(playrec_reinitialize(), paNoError);
  PlayrecState& playback = programState().bufferPlayback;
  playback.input_device = playback.output_device = -1;
  playback.callback = playrec_callback;
  // 480 frames of two channels make 960 samples.
  const float samples[960] = {};
  ASSERT_EQ(playrec_setup_playback_from_buffer(&playback, samples, 480, 2, 48000.0f, 0.0f), 0);
  ASSERT_EQ(playrec_start(&playback, 0, 0), 0);
  // The playback was started directly on the stream layer, so the controller has to be told of it
  // by hand. This flag is what the sweep can go by.
  internals(*delegate).bufferPlaying = true;

  ui->expectAlert("Alert", "*", "OK");  // offline: no measurement
  delegate->testSweep(-1);
  EXPECT_EQ(card.frameCounters().size(), 1u);
  // Started by the test itself, so stopped by it too.
  playrec_stop(&playback);
}

class DeviceErrorDialog : public ControllerRig {};

TEST_F(DeviceErrorDialog, GoingOfflineClosesTheBoxAndRetitlesTheWindow) {
  // This firmware has the session flag, so closing the box must include one write that clears it.
  connect({3, 1});
  juce::DocumentWindow window("VOQ Calibration", juce::Colours::lightgrey, juce::DocumentWindow::allButtons);
  // The window lives on this function's stack; the pointer to it is cleared on the last line,
  // before the window goes.
  programState().mainWindow = &window;
  programState().deviceSettingsSource = CALProgramState::settingsReadFromBox;
  ui->expectAlert(deviceErrorTitle, deviceErrorMessage, "Go to Offline Mode");

  delegate->showDeviceError();
  const auto shown = ui->shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].buttons, juce::StringArray({"Retry", "Go to Offline Mode"}));
  // Exactly one write is expected, with the value 0.
  EXPECT_EQ(sessionFlagWrites(), Bytes{0});
  EXPECT_FALSE(programState().connected());
  EXPECT_EQ(window.getName(), "VOQ Calibration - offline");
  // The settings had been read from the box, and they are kept as such after it is gone instead of
  // being counted as never received.
  EXPECT_EQ(programState().deviceSettingsSource, CALProgramState::settingsHeldWithoutBox);
  programState().mainWindow = nullptr;
}

TEST_F(DeviceErrorDialog, RetryAsksAgainUntilTheBoxIsBack) {
  connect({3, 0});
  programState().deviceSettingsSource = CALProgramState::settingsReadFromBox;
  box.setPresence(sim::Presence::Absent);
  // The answers are used in order. After the first "Retry" the box is still absent, so the dialog
  // returns. The second one brings the box back while the dialog is open, and that retry finds it.
  ui->expectAlert(deviceErrorTitle, deviceErrorMessage, "Retry");
  ui->expectAlert(deviceErrorTitle, deviceErrorMessage, "Retry",
                  [&](juce::Component*) { box.setPresence(sim::Presence::Application); });

  delegate->showDeviceError();
  EXPECT_EQ(count("alert", deviceErrorTitle), 2);
  EXPECT_TRUE(sessionFlagWrites().empty());  // firmware 3.0 keeps no flag
  ASSERT_TRUE(programState().connected());
  // The handle must point to the program's own record again, filled anew with the model that
  // answered.
  EXPECT_EQ(programState().deviceHandle, &programState().deviceRecord);
  EXPECT_EQ(programState().deviceRecord.version.model_code, VOQ_MODEL_VOQ08A);
  EXPECT_EQ(programState().deviceSettingsSource, CALProgramState::settingsReadFromBox);
}

// A box that keeps failing the clearing write is closed after one attempt;
// the dialog shows once and "Retry" opens the box again.
TEST_F(DeviceErrorDialog, ASessionFlagThatKeepsFailingClosesTheBoxAnyway) {
  connect({3, 1});
  // Address 2, 20 is the session flag, so it is the clearing write that fails and not the opening
  // of the box.
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::FailedWrite, 2, 20));
  // The count is taken before the dialog, as the connection itself may already have changed it.
  // One more exit means the box was closed once.
  const int exits = box.hidCounters().exits;
  ui->expectAlert(deviceErrorTitle, deviceErrorMessage, "Retry");

  delegate->showDeviceError();
  EXPECT_EQ(count("alert", deviceErrorTitle), 1);
  EXPECT_EQ(box.hidCounters().exits, exits + 1);
  EXPECT_TRUE(programState().connected());

  // The fault is removed so that it does not meet the writes made when the rig shuts down.
  box.clearFaults();
}

}  // namespace
