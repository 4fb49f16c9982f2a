/*
 * Checks three operations on a measurement record: evening out microphone gains, telling which
 * kinds of change separate two records, and filling in microphone positions from a preset. Each
 * case builds its own record, hands it to the operation and reads the fields back, so the cases
 * share no state. The starting values are chosen so that a slot left alone, copied from another
 * slot or reset can be told apart.
 */
#include "measurement_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Every slot gets its own value, so a result shows which slot it came from: slot 0 holds gain 1
// and calibrator -20, slot 31 holds 32 and -51.
MeasurementSettings withGains(int32_t micsEach, int32_t positions) {
  MeasurementSettings s{};
  s.mic_each_position = micsEach;
  s.nchan_mic = positions;
  for (int i = 0; i < PROJECT_MAX_MICS; ++i) {
    s.gain_mic_dB[i] = static_cast<float>(i + 1);
    s.mic_calibrator[i] = -20.0f - static_cast<float>(i);
  }
  s.gain_mic_idx = 3;
  return s;
}

TEST(MicrophoneNormalisation, NoMicrophonesPerPositionClearGainsAndLaterCalibrators) {
  // Two cases end alike: no microphones per position, and a group of two that a single position
  // cannot hold.
  for (const auto& [micsEach, positions] : {std::pair{0, 6}, std::pair{2, 1}}) {
    MeasurementSettings s = withGains(micsEach, positions);
    normalizeMicrophones(s);
    for (int i = 0; i < PROJECT_MAX_MICS; ++i) EXPECT_EQ(s.gain_mic_dB[i], 0.0f);
    EXPECT_EQ(s.mic_calibrator[0], -20.0f);
    for (int i = 1; i < PROJECT_MAX_MICS; ++i) EXPECT_EQ(s.mic_calibrator[i], -120.0f);
    EXPECT_EQ(s.gain_mic_idx, 0);
  }
}

TEST(MicrophoneNormalisation, GroupsRepeatTheGainsOfTheFirstMicrophones) {
  MeasurementSettings s = withGains(2, 6);
  normalizeMicrophones(s);
  // Position i takes the gain of microphone i % 2, so positions 0 to 5 repeat 1 and 2, while slot
  // 6 keeps its own 7.
  const float expected[] = {1, 2, 1, 2, 1, 2, 7};  // position 6 lies beyond nchan_mic
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.gain_mic_dB[i], expected[i]) << i;
  EXPECT_EQ(s.gain_mic_idx, 0);  // 3 is not one of the two microphones
  EXPECT_EQ(s.mic_calibrator[1], -21.0f);
  // Calibrators belong to microphones, not positions: slots 2 to 5 are reset although six
  // positions are in use.
  for (int i = 2; i < PROJECT_MAX_MICS; ++i) EXPECT_EQ(s.mic_calibrator[i], -120.0f);

  // Seven positions leave the last group of three incomplete, yet it is filled too: position 6
  // takes the gain of microphone 6 % 3 = 0, which is 1.
  MeasurementSettings three = withGains(3, 7);
  three.gain_mic_idx = 2;
  normalizeMicrophones(three);
  EXPECT_EQ(three.gain_mic_dB[6], 1.0f);
  EXPECT_EQ(three.gain_mic_idx, 2);

  MeasurementSettings all = withGains(32, 32);
  normalizeMicrophones(all);
  EXPECT_EQ(all.mic_calibrator[31], -51.0f);
}

TEST(MicrophoneNormalisation, OneMicrophoneForAllPositionsKeepsEverything) {
  const MeasurementSettings before = withGains(1, 6);
  MeasurementSettings s = before;
  normalizeMicrophones(s);
  // The whole record is compared, so even gain_mic_idx 3 has to survive, which the grouped mode
  // above resets to 0.
  EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
}

TEST(MeasurementChanges, OnlyWhatTheRecordingDependsOnCountsAsAMeasurementChange) {
  MeasurementSettings live{};
  // With three loudspeakers the indexes 0 to 2 count, so a new gain at index 2 is a change and one
  // at index 3 is not.
  live.nchan_spk = 3;
  const struct {
    const char* label;
    void (*change)(MeasurementSettings&);
    MeasurementChanges expected;
  } rows[] = {
      {"nothing", [](MeasurementSettings&) {}, {false, false, false}},
      {"preset", [](MeasurementSettings& b) { b.mic_pos_preset = 2; }, {true, false, false}},
      {"loudspeakers", [](MeasurementSettings& b) { b.nchan_spk = 4; }, {true, false, false}},
      {"positions", [](MeasurementSettings& b) { b.nchan_mic = 4; }, {true, false, false}},
      {"sweep", [](MeasurementSettings& b) { b.sweep_len_s = 2.0f; }, {true, false, false}},
      {"pad", [](MeasurementSettings& b) { b.sweep_pad_s = 2.0f; }, {true, false, false}},
      {"wait", [](MeasurementSettings& b) { b.wait = 1.0f; }, {true, false, false}},
      {"mics each", [](MeasurementSettings& b) { b.mic_each_position = 1; }, {true, false, false}},
      {"spks each", [](MeasurementSettings& b) { b.spk_each_position = 1; }, {true, false, false}},
      {"sub overhead", [](MeasurementSettings& b) { b.sub_overhead_dB = 6.0f; }, {true, false, false}},
      {"low cut of loudspeaker 2",
       [](MeasurementSettings& b) { b.low_cut_spk_Hz[2] = 80.0f; },
       {true, false, false}},
      {"gain of loudspeaker 2",
       [](MeasurementSettings& b) { b.gain_spk_dB[2] = -3.0f; },
       {true, false, false}},
      {"gain of loudspeaker 3",
       [](MeasurementSettings& b) { b.gain_spk_dB[3] = -3.0f; },
       {false, false, false}},
      {"output gain", [](MeasurementSettings& b) { b.gain_out_dB = -6.0f; }, {false, true, false}},
      {"sweep gain", [](MeasurementSettings& b) { b.gain_sweep_dB = -6.0f; }, {false, true, false}},
      {"mic cal", [](MeasurementSettings& b) { b.mic_cal_on = 1; }, {false, false, true}},
      {"names and devices",
       [](MeasurementSettings& b) {
         // Labels, the chosen device and drift results do not alter what was recorded, so all
         // three flags stay false.
         std::strcpy(b.names_spk[0], "FL");
         b.input_device_index = 2;
         b.time_drift_ppm[0] = 50.0f;
       },
       {false, false, false}},
  };
  for (const auto& row : rows) {
    // A fresh copy for each row keeps the changes from adding up, so a flag can only come from
    // that row's field.
    MeasurementSettings block = live;
    row.change(block);
    const MeasurementChanges c = compareMeasurementSettings(live, block);
    EXPECT_EQ(c.measurement, row.expected.measurement) << row.label;
    EXPECT_EQ(c.outputGains, row.expected.outputGains) << row.label;
    EXPECT_EQ(c.micCal, row.expected.micCal) << row.label;
  }
}

TEST(MicPositionPresets, WriteTheirNamesAndCount) {
  const struct {
    int32_t preset, count;
    const char *seventh, *last;
  } rows[] = {{1, 9, "RL", "RR"},  {2, 9, "FL 2", "FR 2"}, {3, 11, "RL", "O2"},
              {4, 11, "RL", "O2"}, {5, 11, "FL 2", "O2"},  {6, 11, "FL 2", "O2"}};
  for (const auto& row : rows) {
    MeasurementSettings s{};
    // The filler makes untouched slots visible: the entry just after the last preset name must
    // still start with 'x'.
    std::memset(s.names_mic, 'x', sizeof s.names_mic);
    ASSERT_TRUE(applyMicPositionPreset(row.preset, s));
    EXPECT_EQ(s.nchan_mic, row.count);
    EXPECT_STREQ(s.names_mic[0], "S");
    EXPECT_STREQ(s.names_mic[6], "FR");
    EXPECT_STREQ(s.names_mic[7], row.seventh);
    EXPECT_STREQ(s.names_mic[row.count - 1], row.last);
    EXPECT_EQ(s.names_mic[row.count][0], 'x');
  }
  // Presets run from 1 to 6; the values just outside and a negative one are refused and leave the
  // count as it was.
  for (int32_t preset : {0, 7, -1}) {
    MeasurementSettings s{};
    s.nchan_mic = 4;
    EXPECT_FALSE(applyMicPositionPreset(preset, s));
    EXPECT_EQ(s.nchan_mic, 4);
  }
}

}  // namespace
