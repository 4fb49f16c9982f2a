/*
 * Checks the arithmetic and decisions behind a measurement run: how many steps it takes, which
 * inputs and loudspeakers a step uses, when the output switches, and how progress, level, drift
 * and truncation are judged. Most cases start from the same small record, in which two mode fields
 * steer the results: microphones per position and loudspeakers per position. A microphone mode of
 * 0 moves one microphone through the positions, 1 records all positions at once, and a larger
 * number records groups of that size. Expected values are worked out by hand, so a changed formula
 * or bound shows up as a changed number.
 */
#include "measurement_steps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Just microphones 0 and 1 and loudspeakers 0 and 2 get names; the other names stay empty because
// the record starts zeroed.
MeasurementSettings settings(int32_t micsEach, int32_t spksEach, int32_t positions, int32_t speakers) {
  MeasurementSettings s{};
  s.mic_each_position = micsEach;
  s.spk_each_position = spksEach;
  s.nchan_mic = positions;
  s.nchan_spk = speakers;
  std::strcpy(s.names_mic[0], "S");
  std::strcpy(s.names_mic[1], "SL");
  std::strcpy(s.names_spk[0], "FL");
  std::strcpy(s.names_spk[2], "FC");
  return s;
}

TEST(MeasurementSteps, InputsAndStepsFollowTheMicrophoneAndLoudspeakerModes) {
  const struct {
    int32_t micsEach, spksEach, inputs, micSteps, speakerSteps;
  } rows[] = {{0, 1, 1, 6, 1}, {1, 1, 6, 1, 1}, {2, 1, 2, 3, 1}, {3, 0, 3, 2, 4}, {0, 0, 1, 6, 4}};
  for (const auto& row : rows) {
    const MeasurementSettings s = settings(row.micsEach, row.spksEach, 6, 4);
    EXPECT_EQ(inputsPerStep(s), row.inputs) << row.micsEach;
    EXPECT_EQ(microphoneSteps(s), row.micSteps) << row.micsEach;
    EXPECT_EQ(speakerSteps(s), row.speakerSteps) << row.spksEach;
  }
}

TEST(MeasurementSteps, MicrophoneCountsMustFitThePositions) {
  // A null result means the counts fit. Modes 0 and 1 accept seven positions because no group has
  // to divide them.
  EXPECT_EQ(microphoneCountError(settings(0, 1, 7, 2)), nullptr);
  EXPECT_EQ(microphoneCountError(settings(1, 1, 7, 2)), nullptr);
  EXPECT_EQ(microphoneCountError(settings(3, 1, 6, 2)), nullptr);
  EXPECT_STREQ(microphoneCountError(settings(3, 1, 7, 2)),
               "Number of microphone positions has to be a multiple of number of microphones.");
  // Eight is not a divisor of seven either, but the message about too many microphones takes
  // precedence.
  EXPECT_STREQ(microphoneCountError(settings(8, 1, 7, 2)),
               "More microphonoes are specified than there are microphone positions.");
}

// The inputs each step records, from the offset on, lie on the card: an
// 8-input card takes offsets up to 7 for one microphone at a time, up to 5
// for three at once, and then at most 8 - offset microphones.
TEST(MeasurementSteps, OffsetAndMicrophonesAreHeldToTheCardsInputs) {
  // The offset is lowered first and the positions are cut afterwards. Twelve at once on eight
  // inputs therefore drop offset 3 to 0 and keep 8 positions, not the 5 that the original offset
  // would have left. A negative input count means the card is unknown, and then nothing here is
  // cut.
  const struct {
    const char* label;
    int32_t micsEach, positions, offset, cardInputs;
    int32_t maxOffset, maxMicrophones, heldOffset, heldPositions;
  } rows[] = {{"one at a time", 0, 6, 100, 8, 7, 32, 7, 6},
              {"one at a time, fits", 0, 32, 7, 8, 7, 32, 7, 32},
              {"two per position", 2, 6, 7, 8, 6, 32, 6, 6},
              {"all at once", 1, 3, 6, 8, 5, 2, 5, 3},
              {"all at once, too many", 1, 12, 3, 8, 0, 5, 0, 8},
              {"a card without inputs", 0, 3, 2, 0, 0, 32, 0, 3},
              {"nothing known of the card", 1, 12, 100, -1, 128, 32, 100, 12}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    MeasurementSettings s = settings(row.micsEach, 1, row.positions, 2);
    s.input_offset = row.offset;
    // The limits are taken before anything is held, so maxMicrophones reflects the requested
    // offset: offset 6 on eight inputs leaves 2.
    const InputLimits limits = inputLimits(s, row.cardInputs);
    EXPECT_EQ(limits.maxOffset, row.maxOffset);
    EXPECT_EQ(limits.maxMicrophones, row.maxMicrophones);
    // The return value tells whether the offset or the position count had to change.
    EXPECT_EQ(holdToInputs(s, row.cardInputs),
              row.heldOffset != row.offset || row.heldPositions != row.positions);
    EXPECT_EQ(s.input_offset, row.heldOffset);
    EXPECT_EQ(s.nchan_mic, row.heldPositions);
    // A card with no inputs or an unknown count has no range that the step could fit into.
    if (row.cardInputs > 0) {
      EXPECT_LE(s.input_offset + inputsPerStep(s), row.cardInputs);
    }
  }
}

TEST(MeasurementSteps, RepeatingGoesBackOneStep) {
  // The loudspeaker goes back first. The position only drops when the loudspeaker is already 0,
  // and the loudspeaker then stays at 0 instead of wrapping to the last one.
  const MeasurementStep a = previousStep({2, 0});
  EXPECT_EQ(a.position, 1);
  EXPECT_EQ(a.speaker, 0);
  const MeasurementStep b = previousStep({2, 3});
  EXPECT_EQ(b.position, 2);
  EXPECT_EQ(b.speaker, 2);
}

TEST(MeasurementSteps, PromptsByMode) {
  const struct {
    int32_t micsEach, spksEach;
    // Steps count from 0 while the prompt counts from 1, so position 1 reads as "2 (SL)".
    MeasurementStep step;
    const char* text;
  } rows[] = {
      {1, 1, {0, 0}, "Get ready to measure..."},
      {0, 1, {1, 0}, "Get ready to measure microphone position: 2 (SL)"},
      {2, 1, {1, 0}, "Get ready to measure microphone array position: 2"},
      {0, 0, {0, 2}, "Get ready to measure microphone position: 1 (S), loudspeaker position: FC"},
      {2, 0, {0, 2}, "Get ready to measure loudspeaker position: FC"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(stepPrompt(settings(row.micsEach, row.spksEach, 4, 3), row.step), row.text);

  // A name that fills its slot is read within it.
  MeasurementSettings full = settings(0, 1, 2, 2);
  // This leaves no terminating zero in the slot, so a read without a length limit would run on
  // into the next name.
  std::memset(full.names_mic[0], 'A', PROJECT_NAME_SIZE);
  EXPECT_EQ(stepPrompt(full, {0, 0}),
            "Get ready to measure microphone position: 1 (" + std::string(PROJECT_NAME_SIZE, 'A') + ")");
}

TEST(MeasurementSteps, RoomsPlayTheirLoudspeakersInAscendingOrder) {
  MeasurementSettings s = settings(0, 1, 2, 5);
  int32_t order[PROJECT_MAX_SPEAKERS] = {};
  // Without rooms all loudspeakers are played, in index order.
  EXPECT_EQ(measuredSpeakers(s, order), 5);
  EXPECT_EQ(order[4], 4);

  s.nrooms = 2;
  s.rooms[0] = 0b00011;
  s.rooms[1] = 0b11100 | (uint64_t{1} << 40);  // a bit beyond the loudspeakers plays nothing
  s.room = 1;
  ASSERT_EQ(measuredSpeakers(s, order), 3);
  EXPECT_EQ(order[0], 2);
  EXPECT_EQ(order[1], 3);
  EXPECT_EQ(order[2], 4);
  // Room 4 is not one of the two rooms, so no loudspeaker is chosen.
  s.room = 4;
  EXPECT_EQ(measuredSpeakers(s, order), 0);
}

TEST(MeasurementSteps, SwitchesFallThreeTenthsIntoEachPad) {
  // The reference run: 1 s sweep, 1 s pad at 48 kHz.
  EXPECT_EQ(switchPointSamples(1.0f, 48000.0f, 0, 96000), 62400);
  // Each later switch lies one whole segment further on: 1.3 s x 48000 = 62400, plus 96000 gives
  // 158400.
  EXPECT_EQ(switchPointSamples(1.0f, 48000.0f, 1, 96000), 158400);
  // The 0.3 is a time in seconds, not a share of the pad: (0.5 + 0.3) x 44100 = 35280, plus 2 x
  // 44100 gives 123480.
  EXPECT_EQ(switchPointSamples(0.5f, 44100.0f, 2, 44100), 123480);  // 0.8 s and two segments
}

TEST(MeasurementSteps, SwitchesStepThroughTheLoudspeakersAndEndOnTheFirst) {
  // Switch i leads to the loudspeaker after number i, and the last one leads back to the first: 4,
  // 0, 7 gives 0, 7, 4.
  const int32_t channels[] = {4, 0, 7};
  std::vector<int32_t> once, twice;
  for (int32_t i = 0; i < 3; ++i) once.push_back(switchChannel(channels, 3, i, false));
  for (int32_t i = 0; i < 6; ++i) twice.push_back(switchChannel(channels, 3, i, true));
  EXPECT_EQ(once, (std::vector<int32_t>{0, 7, 4}));
  EXPECT_EQ(twice, (std::vector<int32_t>{0, 7, 4, 0, 7, 4}));
}

TEST(MeasurementSteps, ProgressFollowsTheLongerPass) {
  PlayrecState s;
  s.preroll_frames = 480;
  s.preroll_count = 0;
  // A negative value stands for the preroll still running, before any part of the pass counts.
  EXPECT_EQ(measuringProgress(s), -1.0);
  s.preroll_count = 480;
  s.play_frames = 1000;
  s.play_channels = 1;
  s.rec_frames = 1000;
  s.rec_channels = 2;
  // Positions count samples over all channels, so playback is at 250 / 1000 and recording at 1500
  // / (1000 x 2) = 0.75. Once the recording is the longer pass, it gives 1500 / (2000 x 2) =
  // 0.375.
  s.play_pos = 250;
  s.rec_pos = 1500;
  EXPECT_DOUBLE_EQ(measuringProgress(s), 0.25);  // equal lengths: playback
  s.rec_frames = 2000;                           // a repeated pass records twice as long
  EXPECT_DOUBLE_EQ(measuringProgress(s), 0.375);
  // A pass without recorded channels has no length to divide by and reports 10 instead of a
  // fraction.
  s.rec_channels = 0;
  EXPECT_EQ(measuringProgress(s), 10.0);
}

TEST(MeasurementSteps, PeakOfTheRecordedChannelsWithinTheRecording) {
  // Two frames of one skipped channel and two recorded ones.
  const float block[] = {9.0f, 0.5f, -0.75f, 9.0f, -0.25f, 0.6f};
  // The skipped channel holds 9, which would win if it were read. Input -1 takes the peak over
  // both recorded channels, by magnitude, so -0.75 counts as 0.75.
  EXPECT_EQ(recordedPeak(block, 2, 1, 2, -1, 100), 0.75f);
  EXPECT_EQ(recordedPeak(block, 2, 1, 2, 0, 100), 0.5f);
  EXPECT_EQ(recordedPeak(block, 2, 1, 2, 1, 100), 0.75f);
  EXPECT_EQ(recordedPeak(block, 2, 1, 2, 2, 100), 0.0f);  // no such input
  // The last argument limits samples, not frames: with one left, only -0.25 is read and the 0.6
  // beside it is ignored.
  EXPECT_EQ(recordedPeak(block + 3, 1, 1, 2, -1, 1), 0.25f);
  EXPECT_EQ(recordedPeak(block, 2, 1, 2, -1, 0), 0.0f);
}

TEST(MeasurementSteps, LevelsBetweenMinus40AndMinus1DbfsPass) {
  // The bounds are treated differently: exactly -1 dB is already too high, while exactly -40 dB
  // still passes.
  const struct {
    float db;
    RecordingLevel level;
  } rows[] = {{0.0f, RecordingLevel::tooHigh},         {-1.0f, RecordingLevel::tooHigh},
              {-1.01f, RecordingLevel::fine},          {-12.0f, RecordingLevel::fine},
              {-40.0f, RecordingLevel::fine},          {-40.01f, RecordingLevel::tooLow},
              {peakDbfs(0.0f), RecordingLevel::tooLow}};
  for (const auto& row : rows) EXPECT_EQ(recordingLevel(row.db), row.level) << row.db;
  EXPECT_FLOAT_EQ(peakDbfs(0.5f), -6.0206f);
  // Silence gives a finite -400 instead of negative infinity, so it can be compared like any other
  // level.
  EXPECT_FLOAT_EQ(peakDbfs(0.0f), -400.0f);
}

TEST(MeasurementSteps, DriftCorrectionNeedsTwoDevicesOfDifferentNames) {
  ProjectState state{};
  state.n_input_devices = 2;
  std::strcpy(state.input_device_names[0], "Sim Duplex 8x8");
  std::strcpy(state.input_device_names[1], "Sim Mic Box");
  state.n_output_devices = 2;
  std::strcpy(state.output_device_names[0], "Sim Duplex 8x8");
  std::strcpy(state.output_device_names[1], "Sim Speaker Box");
  MeasurementSettings& m = state.measurement;
  m.spk_each_position = 1;
  m.nchan_spk = 2;
  m.input_device_index = 1;
  m.output_device_index = 2;
  // The list indexes pick the names and are separate from the device indexes; here they select
  // "Sim Mic Box" and "Sim Speaker Box".
  m.input_list_index = 1;
  m.output_list_index = 1;
  EXPECT_TRUE(needsDriftCorrection(state));

  ProjectState sameDevice = state;
  sameDevice.measurement.output_device_index = 1;
  EXPECT_FALSE(needsDriftCorrection(sameDevice));
  // Both list indexes now point to "Sim Duplex 8x8". Equal names rule out the correction even
  // though the device indexes still differ.
  ProjectState sameName = state;
  sameName.measurement.input_list_index = 0;
  sameName.measurement.output_list_index = 0;
  EXPECT_FALSE(needsDriftCorrection(sameName));
  ProjectState oneSpeaker = state;
  oneSpeaker.measurement.nchan_spk = 1;
  EXPECT_FALSE(needsDriftCorrection(oneSpeaker));
  ProjectState speakersOnce = state;
  speakersOnce.measurement.spk_each_position = 0;
  EXPECT_FALSE(needsDriftCorrection(speakersOnce));
  ProjectState unlisted = state;
  // An output without a name cannot match the input's name, so it counts as a different device.
  unlisted.measurement.output_list_index = 2;  // beyond the list: no name
  EXPECT_TRUE(needsDriftCorrection(unlisted));
}

TEST(MeasurementSteps, DriftRangeSpansThePositionsOnceDriftWasMeasured) {
  MeasurementSettings s{};
  s.nchan_mic = 3;
  const float ppm[] = {50.0f, 49.0f, 51.5f}, err[] = {-30.0f, -35.0f, -20.0f}, ms[] = {0.2f, 0.1f, 0.3f};
  for (int i = 0; i < 3; ++i) {
    s.time_drift_ppm[i] = ppm[i];
    s.time_drift_err[i] = err[i];
    s.time_drift_ms[i] = ms[i];
  }
  const DriftRange r = driftRange(s);
  EXPECT_EQ(r.ppmMin, 49.0f);
  EXPECT_EQ(r.ppmMax, 51.5f);
  EXPECT_EQ(r.errorMinDb, -35.0f);
  EXPECT_EQ(r.errorMaxDb, -20.0f);
  EXPECT_EQ(r.lagMinMs, 0.1f);
  EXPECT_EQ(r.lagMaxMs, 0.3f);

  // A first drift of 0 means none was measured. The range then collapses to position 0, so the
  // largest error is its -30, not the -20 still stored at position 2.
  s.time_drift_ppm[0] = 0.0f;
  const DriftRange first = driftRange(s);
  EXPECT_EQ(first.ppmMin, 0.0f);
  EXPECT_EQ(first.ppmMax, 0.0f);
  EXPECT_EQ(first.errorMaxDb, -30.0f);
}

TEST(MeasurementSteps, TruncationPerGroupByMode) {
  const uint64_t masks[] = {0b0011, 0b1100};
  const auto plan = [&](int32_t micsEach, int32_t spksEach, int32_t groups) {
    std::vector<std::string> calls;
    // Each call is written as mode/loudspeaker mask/microphone group/first microphone, so a whole
    // plan, including its order, compares as text.
    for (const TruncationCall& c : truncationPlan(settings(micsEach, spksEach, 4, 3), masks, groups))
      calls.push_back(std::to_string(c.mode) + "/" + std::to_string(c.speakerMask) + "/" +
                      std::to_string(c.micGroup) + "/" + std::to_string(c.firstMic));
    return calls;
  };
  using Calls = std::vector<std::string>;
  EXPECT_EQ(plan(0, 1, 2), (Calls{"1/3/0/0", "1/12/0/0"}));
  EXPECT_EQ(plan(1, 1, 1), (Calls{"0/3/0/0"}));
  // Four positions in groups of two give first microphones 0 and 2, both planned for one mask
  // before the next mask begins.
  EXPECT_EQ(plan(2, 1, 2), (Calls{"0/3/2/0", "0/3/2/2", "0/12/2/0", "0/12/2/2"}));
  EXPECT_EQ(plan(0, 0, 2), (Calls{"2/3/0/0", "2/12/0/0"}));
  // One loudspeaker at a time gives each its own mask, 1, 2 and 4, instead of the masks passed in:
  // loudspeaker 2 appears although the single group 0b0011 leaves it out.
  EXPECT_EQ(plan(1, 0, 1), (Calls{"0/1/0/0", "0/2/0/0", "0/4/0/0"}));
  EXPECT_EQ(plan(2, 0, 1), (Calls{"0/1/2/0", "0/1/2/2", "0/2/2/0", "0/2/2/2", "0/4/2/0", "0/4/2/2"}));
}

}  // namespace
