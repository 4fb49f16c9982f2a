/*
 * Drives the configuration program against a simulated box and compares what a write through the
 * delegate leaves in the program's records, in the box as read back through the library, and in
 * the box's request log. A test starts the program connected or offline, scripts the alerts it
 * expects, and then makes the delegate call that raises them. The order matters, because the call
 * runs through its alerts and retries before it returns, and the checks follow it directly.
 * Changes that must happen in the middle of a call, such as plugging the box in again, are made in
 * an alert's callback.
 */
#include <cstring>

#include "app_fixture.h"

namespace {

constexpr const char* refusal = "VOQ did not accept a setting";
constexpr const char* sendingTask = "Sending data to VOQ...";

// Counts logged application requests whose group, index and direction all match. A count of 0
// after a refusal shows that the value was stopped before it reached the box.
int requestsTo(const sim::Box& box, int group, int index, bool write) {
  int n = 0;
  for (const auto& r : applicationRequests(box))
    n += r.group == group && r.index == index && r.write == write;
  return n;
}

}  // namespace

using DeviceWrites = ConfigurationApp;

TEST_F(DeviceWrites, FailedTransferAsksAndRepeatsTheWholeTransferAfterReconnecting) {
  start();
  voq_presets presets = state().currentPresets;
  std::strcpy(presets.presets[0].name, "CINEMA");
  // The names cannot be written until the user has reconnected.
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::FailedWrite, 2, 11));
  // The fault stays in force until the callback clears it, so the attempt made after "Retry" meets
  // a working box.
  ui->expectAlert(
      communicationError,
      "Please reconnect VOQ and retry.\nIf you go to Offline Mode now your VOQ will be left in an "
      "inconsistent state.",
      "Retry", [this](juce::Component*) { box.clearFaults(); });
  delegate().setPresetsInputsOutputs(&presets, nullptr, nullptr);

  ASSERT_TRUE(state().connected());
  // One task for the attempt that failed and one for the repeat after "Retry".
  EXPECT_EQ(count("task", sendingTask), 2);
  char name[VOQ_NAME_SIZE] = {};
  ASSERT_EQ(voq_get_preset_name(state().deviceHandle, name, 0), VOQ_OK);
  EXPECT_STREQ(name, "CINEMA");
  EXPECT_STREQ(state().currentPresets.presets[0].name, "CINEMA");
}

TEST_F(DeviceWrites, GoingOfflineKeepsTheNewValues) {
  start();
  box.setPresence(sim::Presence::Absent);
  // Alerts are answered in the order they are scripted: this "Retry" finds the box still absent,
  // which raises the second alert.
  ui->expectAlert(communicationError, "*", "Retry");  // the box is still gone
  ui->expectAlert(communicationError, "*", "Go to Offline Mode");
  delegate().setBassManagement(2, 40.0f, 3.0f, -5.0f, 1.0f);

  EXPECT_FALSE(state().connected());
  EXPECT_EQ(window().getName(), "VOQ Configuration - offline");
  EXPECT_FALSE(isEnabled(VOQDelegate::revertCommand));
  // Going offline does not roll back: the record holds the new values although the write failed.
  EXPECT_EQ(state().currentCalibration.limiter, 2);
  EXPECT_FLOAT_EQ(state().currentCalibration.lfe_gain_dB, -5.0f);

  // Offline, edits change only the records.
  box.setPresence(sim::Presence::Application);
  // The box can be reached again and its log is empty, so a log that stays empty shows that the
  // program did not try to send.
  box.clearLogs();
  delegate().setBassManagement(1, 30.0f, 3.0f, -5.0f, 1.0f);
  EXPECT_EQ(state().currentCalibration.limiter, 1);
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(DeviceWrites, ReconnectingAfterALostBoxSendsAgain) {
  start();
  box.setPresence(sim::Presence::Absent);
  // Plugged in again before "Retry".
  ui->expectAlert(communicationError, "*", "Retry",
                  [this](juce::Component*) { box.setPresence(sim::Presence::Application); });
  delegate().setBassManagement(0, 25.0f, 0.0f, -10.5f, 2.0f);
  ASSERT_TRUE(state().connected());
  EXPECT_TRUE(isEnabled(VOQDelegate::revertCommand));
  // The -10.5 dB passed in is kept as -96 dB, in the record and on the box, while the -5 dB of the
  // previous test was kept unchanged. buildOutputCalibrationView() turns -96 back into -10.5 for
  // display.
  EXPECT_FLOAT_EQ(state().currentCalibration.lfe_gain_dB, -96.0f);
  voq_calibration calibration;
  ASSERT_EQ(voq_get_calibration(state().deviceHandle, &calibration), VOQ_OK);
  EXPECT_FLOAT_EQ(calibration.lfe_gain_dB, -96.0f);
  EXPECT_FLOAT_EQ(calibration.bass_trim_dB, 2.0f);
}

// Arguments the library refuses are reported once and never sent again; the
// box stays connected.
TEST_F(DeviceWrites, RefusedArgumentsAreReportedNotRetried) {
  start();
  // A name outside the box's alphabet: refused before it is sent.
  voq_input input = state().currentInputs.inputs[2];
  std::strcpy(input.name, "living room");
  ui->expectAlert(refusal, "*", "OK");
  delegate().setInput(input, 2);
  EXPECT_TRUE(state().connected());
  EXPECT_EQ(requestsTo(box, 3, 0, true), 0);
  // A refusal does not undo the edit: the record keeps the name although no write request was
  // logged.
  EXPECT_STREQ(state().currentInputs.inputs[2].name, "living room");

  // A gain outside the range of an equaliser cell.
  voq_eq_cell cell{1, 1000.0f, 40.0f, 1.0f};
  ui->expectAlert(refusal, "*", "OK");
  delegate().setEQ(cell, 0, 0);
  EXPECT_EQ(requestsTo(box, 6, 0, true), 0);

  // In a whole transfer the refused part counts as done and the others go.
  voq_presets presets = state().currentPresets;
  std::strcpy(presets.presets[1].name, "MUSIC");
  voq_calibration calibration = state().currentCalibration;
  calibration.xover[0].order = 0;  // the box has no "off" crossover
  ui->expectAlert(refusal, "*", "OK");
  delegate().setPresetsInputsOutputs(&presets, nullptr, &calibration);
  // The count covers the whole test, so the single writes above ran without this task, and the
  // refused part did not make the transfer start over.
  EXPECT_EQ(count("task", sendingTask), 1);
  EXPECT_EQ(count("alert", communicationError), 0);
  char name[VOQ_NAME_SIZE] = {};
  ASSERT_EQ(voq_get_preset_name(state().deviceHandle, name, 1), VOQ_OK);
  EXPECT_STREQ(name, "MUSIC");
  EXPECT_TRUE(state().connected());
}

TEST_F(DeviceWrites, ControlIsWrittenOnceWithTheVolumeLimit) {
  start();
  voq_control control = state().currentControl;
  control.volume_dB = -40.0f;
  // The limit is off here so that the volume is exactly -40 dB, the starting point for the limited
  // step that follows.
  delegate().setControl(control, false);
  control.volume_dB = -20.0f;
  delegate().setControl(control, true);
  // The limit lets the volume rise by 1 dB per call: from -40 dB, a request for -20 dB ends at -39
  // dB.
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, -39.0f);
  voq_control read;
  ASSERT_EQ(voq_get_control(state().deviceHandle, &read), VOQ_OK);
  EXPECT_FLOAT_EQ(read.volume_dB, -39.0f);
  control.volume_dB = -60.0f;  // decreases are never limited
  delegate().setControl(control, true);
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, -60.0f);

  // A failure is ignored: no dialog, still connected.
  box.injectFault(sim::Fault::onAddress(sim::FaultKind::NoReply, 1, 2));
  // One dB below the current -60 dB, so the limit plays no part and the record must hold exactly
  // the requested value even though the box does not reply.
  control.volume_dB = -61.0f;
  delegate().setControl(control, true);
  EXPECT_TRUE(state().connected());
  EXPECT_FLOAT_EQ(state().currentControl.volume_dB, -61.0f);
}

TEST_F(DeviceWrites, OnlyABalanceChangeMakesTheBoxApplyItsPreset) {
  start();
  const int applied = box.presetApplyCount();
  // Passing the current balance back leaves the subwoofer gain as the one difference, which must
  // not trigger an apply.
  delegate().setAdhoc({state().currentAdhoc.balance, -3.0f});
  EXPECT_EQ(box.presetApplyCount(), applied);
  delegate().setAdhoc({2.0f, -3.0f});
  EXPECT_EQ(box.presetApplyCount(), applied + 1);
  voq_adhoc read;
  ASSERT_EQ(voq_get_adhoc(state().deviceHandle, &read), VOQ_OK);
  EXPECT_FLOAT_EQ(read.balance, 2.0f);
  EXPECT_FLOAT_EQ(read.sub_gain_dB, -3.0f);
}

TEST_F(DeviceWrites, IndexErrorsSendNothing) {
  start();
  box.clearLogs();
  const auto before = state().currentCalibration;
  // Indices count from 0, so num_eq and num_inputs are each the first index past the end.
  delegate().setEQ({1, 100.0f, 1.0f, 1.0f}, 0, state().currentCalibration.num_eq);
  delegate().setInput(state().currentInputs.inputs[0], state().currentInputs.num_inputs);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_EQ(std::memcmp(&before, &state().currentCalibration, sizeof before), 0);
}

TEST_F(DeviceWrites, SwitchingForgetChangesOnStoresPermanentlyInATask) {
  start();
  voq_setup setup = state().currentSetup;
  // The permanent store is tied to save_off going from 0 to 1, so the test means nothing unless it
  // starts at 0.
  ASSERT_EQ(setup.save_off, 0);
  setup.save_off = 1;
  setup.speaker_format.speaker_fmt = 0;  // the program's format stays
  delegate().setSetupNoSpkFmt(setup);
  EXPECT_EQ(count("task", "Saving VOQ settings permanently..."), 1);
  EXPECT_EQ(state().currentSetup.save_off, 1);
  // The 0 passed in is ignored and the format in use, 11, is kept, both here and on the box.
  EXPECT_EQ(state().currentSetup.speaker_format.speaker_fmt, 11);
  voq_setup read;
  ASSERT_EQ(voq_get_setup(state().deviceHandle, &read), VOQ_OK);
  EXPECT_EQ(read.save_off, 1);
  EXPECT_EQ(read.speaker_format.speaker_fmt, 11);

  // Toggling another field gives the second call something to write while save_off stays at 1, so
  // the task count must remain 1.
  setup.display_osd = !setup.display_osd;
  delegate().setSetupNoSpkFmt(setup);  // already on: no task
  EXPECT_EQ(count("task", "Saving VOQ settings permanently..."), 1);
}

// The used outputs of "5-I + 4H" with subwoofer on a 16-output box: the nine
// channel outputs of the 16-output table and the sub output 16.
TEST_F(DeviceWrites, OutputChannelListFollowsTheLoudspeakerFormat) {
  startOffline("VOQ 16");
  juce::StringArray names;
  juce::Array<int> kinds;
  delegate().buildOutputChannelList(names, kinds);
  EXPECT_EQ(names, juce::StringArray({"FL", "FR", "FC", "RL", "RR", "FLH", "FRH", "RLH", "RRH", "SUB"}));
  // Device outputs by list position, counted from 0: the jump from 4 to 9 passes over outputs this
  // format does not use, and "SUB" at position 9 is output 16, index 15.
  const int outputs[] = {0, 1, 2, 3, 4, 9, 10, 11, 12, 15};
  ASSERT_EQ(delegate().getOutputCount(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(delegate().deviceOutputOf(i), outputs[i]);
    EXPECT_EQ(kinds[i], i == 9 ? VOQDelegate::channelSubOutput : VOQDelegate::channelOutput);
  }

  voq_calibration view;
  // Device output 9 is list position 5 ("FLH"), so its gain must appear at index 5 of the view,
  // which is ordered like the list and not like the box.
  state().currentCalibration.outputs[9].gain_dB = 4.5f;
  state().currentCalibration.lfe_gain_dB = -96.0f;
  delegate().buildOutputCalibrationView(view);
  EXPECT_FLOAT_EQ(view.outputs[5].gain_dB, 4.5f);
  EXPECT_FLOAT_EQ(view.lfe_gain_dB, -10.5f);
  // Index 12 lies beyond the ten listed channels; the view fills such entries with neutral cells
  // instead of leaving them unset.
  EXPECT_EQ(view.outputs[12].eq[3].type, 0);
  EXPECT_FLOAT_EQ(view.outputs[12].eq[3].freq_Hz, 150.0f);
  EXPECT_FLOAT_EQ(view.outputs[12].eq[3].Q, 1.0f);
}

TEST_F(DeviceWrites, TwoChannelsWithSubOnAnEightOutputBox) {
  start();
  voq_speaker_format format = state().currentSetup.speaker_format;
  format.speaker_fmt = 0;
  format.sub = 1;
  delegate().setSpeakerFormat(format);
  juce::StringArray names;
  juce::Array<int> kinds;
  delegate().buildOutputChannelList(names, kinds);
  ASSERT_EQ(names.size(), 3);
  EXPECT_EQ(names[2], "SUB");
  // The subwoofer is third in the list but sits on the last of the eight outputs, index 7.
  EXPECT_EQ(delegate().deviceOutputOf(2), 7);
  EXPECT_TRUE(kinds[2] == VOQDelegate::channelSubOutput || kinds[2] == VOQDelegate::otherSubOutput);
  voq_speaker_format read;
  // Unlike setSetupNoSpkFmt(), this call does change the format on the box, so it is read back
  // from there.
  ASSERT_EQ(voq_get_speaker_format(state().deviceHandle, &read), VOQ_OK);
  EXPECT_EQ(read.speaker_fmt, 0);
  EXPECT_EQ(read.sub, 1);
}
