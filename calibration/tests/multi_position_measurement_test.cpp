// The multi-position measurement against the simulated VOQ08A, sound card
// and room, in virtual time, prompts answered by a responder that moves the
// microphone. The room's paths are the ground truth.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>

#include "CALDelegateInternals.h"
#include "cal.h"
#include "measurement_rig.h"

namespace {

// Both switch points are frame counts at 48 kHz: 62400 / 48000 = 1.3 s. The second lies 96000
// frames, or 2 s, after the first, so the two must move together if the segment length changes.
constexpr int kFirstSwitch = 62400;    // 1.3 s: 0.3 s into the first pad
constexpr int kSecondSwitch = 158400;  // one segment later

// Compares by magnitude, so the peak of an inverted path is found although its sample is negative.
// Of equal peaks the first wins, and a count of 0 gives 0.
int peakIndex(const float* samples, int count) {
  return static_cast<int>(std::max_element(samples, samples + count,
                                           [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
                          samples);
}

// Gives 0 for an empty recording. The caller that takes a logarithm of the result therefore needs
// a recording that holds some signal.
float largestSample(const std::vector<float>& samples) {
  float largest = 0.0f;
  for (float x : samples) largest = std::max(largest, std::fabs(x));
  return largest;
}

// Counts the windows whose kind and title both match exactly. The list covers everything shown so
// far, so a test that wants only the measurement's own windows has to take a count beforehand and
// compare with that.
int count(const std::vector<sim::ScriptedUi::Shown>& shown, const juce::String& kind,
          const juce::String& title) {
  return static_cast<int>(std::count_if(shown.begin(), shown.end(),
                                        [&](const auto& s) { return s.kind == kind && s.title == title; }));
}

class MultiPosition : public MeasurementRig {
 protected:
  // Two loudspeakers 600 frames apart at every position.
  void twoSpeakerRoom(int positions) {
    // Position d has its arrivals at 100 + 10d and 700 + 10d frames. The absolute delay thus
    // differs from position to position, while the distance between the two loudspeakers stays
    // 600, which is what the tests check. The different strengths, 0.25 and 0.2, tell the
    // loudspeakers apart as well.
    buildRoom(positions);
    for (int d = 0; d < positions; ++d) {
      addPath(d, 0, 100.0 + 10 * d, 0.25f);
      addPath(d, 1, 700.0 + 10 * d, 0.2f);
    }
  }
  // Loudspeakers 1-2 in the first room, 3-4 in the second, which is measured.
  void measureTheSecondOfTwoRooms() {
    // Needs an open project, because it goes through the delegate. The reference writes straight
    // into the live settings.
    MeasurementSettings& m = live();
    m.nrooms = 2;
    // One bit per loudspeaker, the lowest bit being index 0: 0b0011 is indices 0 and 1, 0b1100 is
    // indices 2 and 3. The room number below counts from 0 as well, so 1 selects the second mask.
    m.rooms[0] = 0b0011;
    m.rooms[1] = 0b1100;
    m.room = 1;
    // The working state gets the same settings, so that it and the live settings agree on the
    // rooms when the measurement starts.
    internals(*delegate).workingState.measurement = m;
  }
  void expectThreePositions() {
    expectPositionPrompt(0, "S");
    expectPositionPrompt(1, "SL");
    expectPositionPrompt(2, "SR");
    expectAllDone();
  }
};

TEST_F(MultiPosition, ReferenceRunStepsTheBoxLoudspeakerByLoudspeaker) {
  twoSpeakerRoom(3);
  openProject(3, 2);
  // Both flags are set beforehand so that the checks at the end mean something: the measurement
  // has to clear the one for the WAV files and leave the one for the project file alone.
  internals(*delegate).hasProjectFile = true;
  internals(*delegate).wavFilesCurrent = true;
  box.clearLogs();
  // Taken before the measurement because the list of shown windows keeps growing. The last check
  // wants exactly one more, that is, one processing run for all three positions together.
  const int setUps = count(ui->shown(), "task", "Processing Data...");
  expectThreePositions();

  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);

  // Output 0 for the preparation, then per position output 1 in the first
  // pad and output 0 again in the second, normal operation at the restore.
  ASSERT_EQ(modeLog(), (std::vector<int>{2, 3, 2, 3, 2, 3, 2, 0}));
  // Entry 0 is the preparation and entry 7 the restore. Position d owns entries 1 + 2d and 2 + 2d,
  // for example 5 and 6 for d = 2. The assertion on the whole sequence comes first, so these
  // indices exist.
  const std::vector<sim::ModeRecord> log = box.modeLog();
  for (int d = 0; d < 3; ++d) {
    const sim::ModeRecord& toSecond = log[static_cast<size_t>(1 + 2 * d)];
    const sim::ModeRecord& toFirst = log[static_cast<size_t>(2 + 2 * d)];
    ASSERT_EQ(toSecond.frames.size(), 1u);
    ASSERT_EQ(toFirst.frames.size(), 1u);
    // The switch has to come after its nominal frame and within the permitted lag. A switch that
    // came early would cut into what the previous loudspeaker still plays.
    EXPECT_GT(toSecond.frames[0], uint64_t{kFirstSwitch});
    EXPECT_LT(toSecond.frames[0], uint64_t{kFirstSwitch + kSwitchLagFrames});
    EXPECT_GT(toFirst.frames[0], uint64_t{kSecondSwitch});
    EXPECT_LT(toFirst.frames[0], uint64_t{kSecondSwitch + kSwitchLagFrames});
  }

  // Each response holds its own loudspeaker: the other one's arrival, 600
  // frames away, lies more than 40 dB down.
  const CalBuffers* buffers = cal_main_buffers();
  const int length = cal_main_state()->fft_seg.n;
  for (int d = 0; d < 3; ++d) {
    const int first = peakIndex(buffers->ir[d][0], length);
    const int second = peakIndex(buffers->ir[d][1], length);
    EXPECT_EQ(second - first, 600) << d;
    // A factor of 0.01 in amplitude is -40 dB. Each response is read at the index where the other
    // loudspeaker peaks, so a switch that came too late or not at all would show up here as
    // crosstalk.
    EXPECT_LT(std::fabs(buffers->ir[d][0][second]), 0.01f * std::fabs(buffers->ir[d][0][first])) << d;
    EXPECT_LT(std::fabs(buffers->ir[d][1][first]), 0.01f * std::fabs(buffers->ir[d][1][second])) << d;
  }

  const CALProgramState& state = programState();
  // The expected gain lifts the largest stored sample to -3 dBFS. It is worked out from the stored
  // recording, so it must agree exactly with the program's value in both the live and the working
  // state.
  const float normalizeDb = -20.0f * std::log10(largestSample(state.measurementData)) - 3.0f;
  EXPECT_FLOAT_EQ(state.live.main.normalize_dB, normalizeDb);
  EXPECT_FLOAT_EQ(internals(*delegate).workingState.main.normalize_dB, normalizeDb);
  // The same gain from the room alone: a sweep peak of 0.5 through a path of 0.25 gives 0.125,
  // which is -18.06 dBFS, so the gain is about 15.06 dB. This catches a recording that is
  // consistent with its gain but has the wrong level.
  EXPECT_NEAR(state.live.main.normalize_dB, -20.0 * std::log10(0.5 * 0.25) - 3.0, 0.1);
  EXPECT_FALSE(delegate->wavFilesAreCurrent());
  EXPECT_TRUE(delegate->projectFileKnown());
  // Differing serials mark the new measurement as not saved yet.
  EXPECT_NE(state.measurementSerial, state.savedMeasurementSerial);
  EXPECT_EQ(count(ui->shown(), "task", "Processing Data..."), setUps + 1);
}

TEST_F(MultiPosition, DelaysGainsAndPolaritiesMatchTheRoom) {
  buildRoom(2);
  // Loudspeaker 0 is 6 dB louder than the others, 1 is 1.5 ms farther away,
  // 2 is inverted.
  const double farther = 0.0015 * kSampleRate;
  // The extra distance is 0.0015 x 48000 = 72 frames, so at position 0 the arrivals are 200, 272
  // and 200. The direct delay changes with the position and must drop out of the results, which
  // are relative to loudspeaker 0.
  for (int d = 0; d < 2; ++d) {
    const double direct = 200.0 + 30.0 * d;
    addPath(d, 0, direct, 0.4f);
    addPath(d, 1, direct + farther, 0.2f);
    addPath(d, 2, direct, -0.2f);
  }
  openProject(2, 3);
  expectPositionPrompt(0, "S");
  expectPositionPrompt(1, "SL");
  expectAllDone();

  delegate->newMeasurement();

  const CalBuffers* buffers = cal_main_buffers();
  ASSERT_TRUE(buffers->calibrated);
  const struct {
    double delayMs, gainDb;
    int inverted;
  } truth[] = {{0.0, 0.0, 0}, {1.5, -6.02, 0}, {0.0, -6.02, 1}};
  for (int d = 0; d < 2; ++d) {
    // Starts at 1 because loudspeaker 0 is the reference; its row in the table only keeps the
    // indices aligned. The gain is an amplitude ratio, 0.2 / 0.4 = 0.5 or -6.02 dB, and the sign
    // of the inverted path must appear in the polarity, not in the gain.
    for (int s = 1; s < 3; ++s) {
      EXPECT_NEAR(buffers->delay[d][s] * 1000.0 / kSampleRate, truth[s].delayMs, 0.05) << d << "/" << s;
      EXPECT_NEAR(20.0 * std::log10(buffers->gain_ratio[d][s]), truth[s].gainDb, 0.5) << d << "/" << s;
      EXPECT_EQ(buffers->inverted[d][s], truth[s].inverted) << d << "/" << s;
    }
  }
}

TEST_F(MultiPosition, RepeatingMeasuresThePreviousPositionAgainAndPromptsOnward) {
  buildRoom(3);
  // Strengths of 0.1, 0.2 and 0.3 give every position its own peak, so a repeat stored in the
  // wrong slot is noticed at the end.
  for (int d = 0; d < 3; ++d) addPath(d, 0, 100.0, 0.1f * (d + 1));
  openProject(3, 1);
  expectPositionPrompt(0, "S");
  expectPositionPrompt(1, "SL");
  // Repeating does not advance: after the second recording of "SL" the prompt for "SR" comes once
  // more, which is why the same prompt is expected twice.
  expectPositionPrompt(2, "SR", "Repeat Previous Measurement");  // measures "SL" again
  expectPositionPrompt(2, "SR");
  expectAllDone("Repeat Previous Measurement");  // measures "SR" again
  expectAllDone();

  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);

  const auto shown = ui->shown();
  std::vector<sim::ScriptedUi::Shown> alerts;
  std::copy_if(shown.begin(), shown.end(), std::back_inserter(alerts),
               [](const auto& s) { return s.kind == "alert"; });
  // Six prompts: one for "S", one for "SL", two for "SR" and two at the end. The first offers no
  // repeat because nothing was measured before it, and entry 4, the first of the two final ones,
  // has no Cancel. Three positions plus two repeats make five recordings.
  ASSERT_EQ(alerts.size(), 6u);
  EXPECT_EQ(alerts[0].buttons, juce::StringArray({"Continue", "Cancel"}));
  EXPECT_EQ(alerts[1].buttons, juce::StringArray({"Continue", "Repeat Previous Measurement", "Cancel"}));
  EXPECT_EQ(alerts[4].buttons, juce::StringArray({"Continue", "Repeat Previous Measurement"}));
  EXPECT_EQ(count(shown, "task", "Measuring..."), 5);
  // Each position holds its own recording: the sweep's peak of 0.5 times the path.
  for (int d = 0; d < 3; ++d) {
    const float* recorded = segment(d, 0);
    EXPECT_NEAR(std::fabs(recorded[peakIndex(recorded, kSegment)]), 0.05f * (d + 1), 0.002f) << d;
  }
}

TEST_F(MultiPosition, OneStepAsksOnceAndNeverSaysAllDone) {
  buildRoom(1);
  addPath(0, 0, 100.0, 0.25f);
  openProject(1, 1);
  expectPositionPrompt(0, "S");
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // Comparing the whole list of alerts shows that no final prompt appeared, not merely that the
  // position prompt did.
  EXPECT_EQ(alertMessages(), juce::StringArray({"Get ready to measure microphone position: 1 (S)"}));
  EXPECT_FALSE(programState().measurementData.empty());
}

// A failed level keeps the measurement the project had.
TEST_F(MultiPosition, RecordingLevelsOutsideMinus40ToMinus1DbfsAbortAndKeepTheMeasurement) {
  // The sweep's peak is 0.5; through a path of 0.5 that is -12 dBFS.
  const struct {
    // Added to the -12 dBFS of the path, 11.5 dB gives about -0.5 dBFS, just above the upper
    // limit, and -30 dB gives about -42 dBFS, just below the lower one.
    float micGainDb;
    const char* alert;  // null: accepted
  } rows[] = {{0.0f, nullptr},
              {11.5f, "Microphone gain too high! Decrease microphone gain!"},
              {-30.0f, "Microphone gain too low! Increase microphone gain!"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.micGainDb);
    buildRoom(1);
    addPath(0, 0, 100.0, 0.5f);
    room->setMicrophoneGainDb(row.micGainDb);
    // The project is opened in the first row only, so the later rows find the measurement that row
    // stored. The accepted row must therefore stay first: without it there would be nothing to
    // keep and no overwrite question.
    if (!delegate) openProject(1, 1);
    box.clearLogs();
    const std::vector<float> before = programState().measurementData;
    if (!before.empty())
      ui->expectAlert("Measuring", "Are you sure you want to overwrite existing measurement?", "Continue");
    expectPositionPrompt(0, "S");
    if (row.alert) ui->expectAlert("Attention", row.alert, "OK");
    delegate->newMeasurement();
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    if (row.alert)
      EXPECT_TRUE(programState().measurementData == before);
    else
      EXPECT_FALSE(programState().measurementData.empty());
    EXPECT_EQ(modeLog().back(), 0);
  }
}

TEST_F(MultiPosition, ALevelFailureLaterStoresNoneOfTheEarlierPositions) {
  buildRoom(2);
  addPath(0, 0, 100.0, 0.5f);
  addPath(1, 0, 100.0, 0.001f);  // -66 dBFS
  openProject(2, 1);
  expectPositionPrompt(0, "S");
  expectPositionPrompt(1, "SL");
  // The level alert is expected after the final prompt, so the good first position has already
  // been recorded by then and still must not be stored.
  expectAllDone();
  ui->expectAlert("Attention", "Microphone gain too low! Increase microphone gain!", "OK");
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(programState().measurementData.empty());
}

TEST_F(MultiPosition, CancellingTheTaskPromptsThePositionAgainAndKeepsTheOthers) {
  buildRoom(2);
  for (int d = 0; d < 2; ++d) addPath(d, 0, 100.0, 0.1f * (d + 1));
  openProject(2, 2);
  box.clearLogs();
  expectPositionPrompt(0, "S");
  // Scripted by hand because the answer also has to arm the cancellation of the recording that
  // follows. The callback therefore moves the microphone itself; its position counts from 0, while
  // the message counts from 1.
  ui->expectAlert("Measuring", "Get ready to measure microphone position: 2 (SL)", "Continue",
                  [this](juce::Component*) {
                    room->setPosition(1);
                    ui->cancelNextTaskAfter(50);
                  });
  expectPositionPrompt(1, "SL");
  expectAllDone();
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The cancelled run ends on the first loudspeaker: it had not reached the
  // first switch yet.
  EXPECT_EQ(modeLog(), (std::vector<int>{2, 3, 2, 2, 3, 2, 0}));
  // Position 1 was measured before the cancelled run and is not prompted again, so its peak of
  // 0.05 shows that it was kept. Position 2 must hold the repeated run with 0.1.
  for (int d = 0; d < 2; ++d) {
    const float* recorded = segment(d, 0);
    EXPECT_NEAR(std::fabs(recorded[peakIndex(recorded, kSegment)]), 0.05f * (d + 1), 0.002f) << d;
  }
}

TEST_F(MultiPosition, CancelInAPromptStoresNoPosition) {
  buildRoom(2);
  for (int d = 0; d < 2; ++d) addPath(d, 0, 100.0, 0.25f);
  openProject(2, 1);
  expectPositionPrompt(0, "S");
  // Position 1 has been recorded when this prompt is cancelled. It is discarded too, and the box
  // still has to go back to normal operation.
  ui->expectAlert("Measuring", "Get ready to measure microphone position: 2 (SL)", "Cancel");
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(programState().measurementData.empty());
  EXPECT_EQ(modeLog().back(), 0);
}

// 2.5 s at 96 kHz is more than the program keeps of a response: refused
// before anything changes.
TEST_F(MultiPosition, ResponsesLongerThanTheProgramKeepsAreRefused) {
  buildRoom(1);
  openProject(1, 1);
  // 2.5 s x 96000 Hz = 240000 samples, over the limit of 192000. No position prompt is expected,
  // and the empty write log shows that the box was not touched.
  MeasurementSettings& m = live();
  m.sfreq_Hz = 96000.0f;
  m.sweep_len_s = 2.0f;
  programState().live.main.ir_len_max_ms = 2500.0f;
  applyLiveSettings();
  box.clearLogs();
  ui->expectAlert("ERROR!", "The impulse responses are too long: at most 192000 samples can be kept.", "OK");
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(box.writeLog().empty());
  EXPECT_TRUE(programState().measurementData.empty());
}

TEST_F(MultiPosition, ASoundCardThatDoesNotStartAbortsAndRestoresTheBox) {
  twoSpeakerRoom(1);
  openProject(1, 2);
  box.clearLogs();
  // Only the start of the stream fails, so the prompt and the preparing mode write have already
  // happened. The log must then hold just that write and the restore, and no stream may be left
  // behind.
  card.failNext(sim::SoundCardCall::StartStream, paInternalError);
  expectPositionPrompt(0, "S");
  ui->expectAlert("ERROR!", "Failed to start soundcard:\n\n" + juce::String(Pa_GetErrorText(paInternalError)),
                  "OK");
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_TRUE(programState().measurementData.empty());
  EXPECT_EQ(modeLog(), (std::vector<int>{2, 0}));
  EXPECT_EQ(playrec_main_state()->stream, nullptr);
}

TEST_F(MultiPosition, AFailedModeSwitchMeasuresThePositionAgain) {
  twoSpeakerRoom(2);
  openProject(2, 2);
  // Mode writes: the preparation, two switches of position 1, then the
  // first switch of position 2 fails.
  box.injectFault([] {
    sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::FailedWrite, 0, 4);
    // The fault begins with the fourth matching write and strikes once, so the same switch
    // succeeds when position 2 is measured again.
    fault.from = 4;
    fault.times = 1;
    return fault;
  }());
  expectPositionPrompt(0, "S");
  expectPositionPrompt(1, "SL");
  ui->expectAlert("An error occurred while communicating with VOQ.\n", "*", "Retry");  // the box is reopened
  expectPositionPrompt(1, "SL");
  expectAllDone();
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The failed position was not stored as it was: its segments hold their
  // own loudspeakers.
  const CalBuffers* buffers = cal_main_buffers();
  // Without the switch, the second segment would have been played by loudspeaker 0 too, and the
  // distance would be near 0 instead of 600. Position 1, the failed run and its repeat make three
  // recordings.
  const int length = cal_main_state()->fft_seg.n;
  for (int d = 0; d < 2; ++d)
    EXPECT_EQ(peakIndex(buffers->ir[d][1], length) - peakIndex(buffers->ir[d][0], length), 600) << d;
  EXPECT_EQ(count(ui->shown(), "task", "Measuring..."), 3);
}

// Without the box nothing can be routed: the measurement ends as aborted.
TEST_F(MultiPosition, GoingOfflineAfterAFailedModeSwitchAborts) {
  twoSpeakerRoom(2);
  openProject(2, 2);
  box.injectFault([] {
    sim::Fault fault = sim::Fault::onAddress(sim::FaultKind::FailedWrite, 0, 4);
    fault.from = 4;
    fault.times = 1;
    return fault;
  }());
  expectPositionPrompt(0, "S");
  expectPositionPrompt(1, "SL");
  ui->expectAlert("An error occurred while communicating with VOQ.\n", "*", "Go to Offline Mode");
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_FALSE(programState().connected());
  // Position 1 was measured completely before the failure, yet it is dropped with the rest.
  EXPECT_TRUE(programState().measurementData.empty());
}

// A pass of two 1.25 s segments is 120000 frames: 50 ppm make a lag of 6
// frames, which the drift measurement resolves exactly.
TEST_F(MultiPosition, SeparateDevicesCorrectTheirClockDrift) {
  twoSpeakerRoom(2);
  card.setClockPpm(1, 50.0);
  openProject(2, 2);
  MeasurementSettings& m = live();
  m.sweep_len_s = 0.5f;
  m.sweep_pad_s = 0.75f;
  m.input_device_index = 1;   // "Sim Mic Box"
  m.output_device_index = 2;  // "Sim Speaker Box"
  m.input_list_index = 1;
  m.output_list_index = 2;
  applyLiveSettings();
  ui->expectAlert("Alert", "Input and output devices are different, time-drift correction will be used",
                  "Continue");
  expectPositionPrompt(0, "S");
  expectPositionPrompt(1, "SL");
  expectAllDone();
  // The text depends on the measured drift, so any text is accepted here and the exact message is
  // checked below, once the values are known.
  ui->expectAlert("Info", "*", "OK");
  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);

  const PlayrecState& stream = *playrec_main_state();
  EXPECT_EQ(stream.split_streams, 1);
  EXPECT_EQ(stream.repeat, 1);
  EXPECT_EQ(m.time_drift_correction, 1);
  // The second pass comes later on the input's fast clock: a negative drift.
  for (int d = 0; d < 2; ++d) EXPECT_NEAR(m.time_drift_ppm[d], -50.0, 1.0) << d;
  // Goes through double so that the digits come out as they do in the program's message.
  const auto num = [](float v) { return juce::String(static_cast<double>(v)); };
  const float ppmLow = std::min(m.time_drift_ppm[0], m.time_drift_ppm[1]);
  const float ppmHigh = std::max(m.time_drift_ppm[0], m.time_drift_ppm[1]);
  const float errLow = std::min(m.time_drift_err[0], m.time_drift_err[1]);
  const float errHigh = std::max(m.time_drift_err[0], m.time_drift_err[1]);
  const float msLow = std::min(m.time_drift_ms[0], m.time_drift_ms[1]);
  const float msHigh = std::max(m.time_drift_ms[0], m.time_drift_ms[1]);
  const juce::StringArray messages = alertMessages();
  EXPECT_EQ(messages[messages.size() - 1], "Time-Drift Data:\n    Drift: min " + num(ppmLow) + " ppm, max " +
                                               num(ppmHigh) + " ppm\n    Error: min " + num(errLow) +
                                               " dB , max " + num(errHigh) + " dB\n    Drift: " + num(msLow) +
                                               " ms , max " + num(msHigh) + " ms");
  EXPECT_EQ(std::memcmp(internals(*delegate).workingState.measurement.time_drift_ppm, m.time_drift_ppm,
                        sizeof m.time_drift_ppm),
            0);
  // Compensated, the second loudspeaker's segment (half a pass later, 3
  // frames of drift) lies where the room puts it.
  const CalBuffers* buffers = cal_main_buffers();
  const int length = cal_main_state()->fft_seg.n;
  // Without the correction the distance would be off by 60000 x 50 ppm = 3 frames, which the
  // tolerance of one frame does not let through.
  for (int d = 0; d < 2; ++d)
    EXPECT_NEAR(peakIndex(buffers->ir[d][1], length) - peakIndex(buffers->ir[d][0], length), 600, 1) << d;
}

TEST_F(MultiPosition, ARoomMeasuresItsOwnLoudspeakersIntoTheirSlots) {
  buildRoom(1);
  for (int s = 0; s < 4; ++s) addPath(0, s, 100.0 + 50 * s, 0.25f);
  openProject(1, 4);
  measureTheSecondOfTwoRooms();
  CALProgramState& state = programState();
  // One segment for each of the four loudspeakers. The other room's two slots get a constant and
  // the measured room's slots start at zero, so a peak there can only come from the new recording.
  state.measurementData.assign(4 * static_cast<size_t>(kSegment), 0.0f);
  std::fill(state.measurementData.begin(), state.measurementData.begin() + 2 * kSegment, 0.125f);
  box.clearLogs();
  expectPositionPrompt(0, "S");  // no overwrite question with several rooms

  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The same pattern as for outputs 0 and 1, which use modes 2 and 3, moved up by two for
  // loudspeakers 2 and 3.
  EXPECT_EQ(modeLog(), (std::vector<int>{4, 5, 4, 0}));
  for (int s = 0; s < 2; ++s)
    EXPECT_TRUE(std::all_of(segment(0, s), segment(0, s) + kSegment, [](float x) { return x == 0.125f; }))
        << s;
  for (int s = 2; s < 4; ++s) {
    const float* recorded = segment(0, s);
    EXPECT_NEAR(std::fabs(recorded[peakIndex(recorded, kSegment)]), 0.125f, 0.002f) << s;
  }
}

// With several rooms a cancelled run aborts too: the room's positions
// measured before it are not stored, and nothing else changes.
TEST_F(MultiPosition, ACancelledRoomMeasurementKeepsEverySlotAsItWas) {
  buildRoom(2);
  for (int d = 0; d < 2; ++d)
    for (int s = 0; s < 4; ++s) addPath(d, s, 100.0 + 50 * s, 0.25f);
  openProject(2, 4);
  measureTheSecondOfTwoRooms();
  CALProgramState& state = programState();
  // All slots are filled for both positions, so a write to any of them would show in the
  // comparison with the copy.
  state.measurementData.assign(2 * 4 * static_cast<size_t>(kSegment), 0.125f);
  const std::vector<float> recordings = state.measurementData;
  const auto liveBefore = std::make_unique<ProjectState>(state.live);
  const uint64_t serial = state.measurementSerial;
  expectPositionPrompt(0, "S");
  // Unlike with a single room, no second prompt for this position follows: the cancelled task ends
  // the whole measurement.
  ui->expectAlert("Measuring", "Get ready to measure microphone position: 2 (SL)", "Continue",
                  [this](juce::Component*) {
                    room->setPosition(1);
                    ui->cancelNextTaskAfter(50);
                  });

  delegate->newMeasurement();
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_EQ(modeLog().back(), 0);
  EXPECT_TRUE(state.measurementData == recordings);
  EXPECT_EQ(state.measurementSerial, serial);
  // Compares the live settings byte for byte with the copy taken before the start, so a change to
  // any setting is caught, not only to those of the measurement.
  EXPECT_EQ(std::memcmp(&state.live, liveBefore.get(), sizeof(ProjectState)), 0);
}

}  // namespace
