// Fitting an opened project to the program's model: program types, the
// loudspeaker counts a model takes, default groups, loudspeaker sizes,
// incomplete presets and the subwoofer output between models.

#include "project_fitting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// Every bit of a 64-bit group mask: a group named "All" holds all of them, not just the
// loudspeakers or positions in use.
constexpr uint64_t kAll = ~uint64_t{0};

// The type counts outputs in thousands and the result is the bit of the last output: 8000 has 8,
// so 1 << 7 = 0x80. A 2-output program gives 0, and so do 3000 and 0.
TEST(ProjectFitting, ProgramTypesGiveTheirLastOutput) {
  const struct {
    int32_t type;
    uint32_t lastOutput;
  } rows[] = {{2000, 0}, {4000, 0x8}, {8000, 0x80}, {16000, 0x8000}, {3000, 0}, {0, 0}};
  for (const auto& row : rows) EXPECT_EQ(lastOutputBit(row.type), row.lastOutput) << row.type;
}

// Each row pairs the largest count a model takes with the first one it refuses, which pins the
// limit itself: 8000 takes 8 and refuses 9.
TEST(ProjectFitting, AModelTakesNoMoreLoudspeakersThanItHasOutputs) {
  const struct { int32_t type, fits, refused; } rows[] = {{8000, 8, 9}, {4000, 4, 5}, {2000, 2, 3}};
  for (const auto& row : rows) {
    EXPECT_FALSE(tooManyLoudspeakers(row.fits, row.type)) << row.type;
    EXPECT_TRUE(tooManyLoudspeakers(row.refused, row.type)) << row.type;
  }
  EXPECT_FALSE(tooManyLoudspeakers(PROJECT_MAX_SPEAKERS, 16000));
}

// A null refusal means the index may be used. That holds for -1, no preset selected, and for the
// array indexes 0 to 9; -2 and 10 are the first values outside either end.
TEST(ProjectFitting, OnlyAnExistingPresetCanBeSelected) {
  auto state = std::make_unique<ProjectState>();
  for (int32_t preset : {-1, 0, 9}) {
    state->main.preset = preset;
    EXPECT_EQ(projectIndexRefusal(*state), nullptr) << preset;
  }
  for (int32_t preset : {-2, 10, 1000}) {
    state->main.preset = preset;
    EXPECT_NE(projectIndexRefusal(*state), nullptr) << preset;
  }
}

// The ends of each control's range are taken; a step beyond them, and a value
// that is not a number, are refused.
TEST(ProjectFitting, ValuesThatSizeBuffersKeepToTheControlsRanges) {
  // Comparisons with NaN are false, so a check that looks just for values below the minimum or
  // above the maximum would let it pass.
  const float nan = std::nanf("");
  // A refused row puts one value out of range and keeps the other two inside, so the refusal can
  // be traced to that value. The sweep of 6.0004 s shows that the upper limit leaves room for a
  // length computed from whole samples.
  const struct {
    const char* label;
    float sweep_s, pad_s, irMax_ms;
    bool taken;
  } rows[] = {
      {"shortest", 1.0f, 1.0f, 100.0f, true},
      {"longest", 6.0f, 4.0f, 4000.0f, true},
      {"sweep from whole samples", 6.0004f, 1.0f, 600.0f, true},
      {"short sweep", 0.5f, 1.0f, 600.0f, false},
      {"long sweep", 11000.0f, 1.0f, 600.0f, false},
      {"sweep not a number", nan, 1.0f, 600.0f, false},
      {"short pad", 2.0f, 0.5f, 600.0f, false},
      {"long pad", 2.0f, 4.5f, 600.0f, false},
      {"short response", 2.0f, 1.0f, 99.0f, false},
      {"long response", 2.0f, 1.0f, 4001.0f, false},
  };
  auto state = std::make_unique<ProjectState>();
  for (const auto& row : rows) {
    state->measurement.sweep_len_s = row.sweep_s;
    state->measurement.sweep_pad_s = row.pad_s;
    state->main.ir_len_max_ms = row.irMax_ms;
    EXPECT_EQ(projectRangeRefusal(*state) == nullptr, row.taken) << row.label;
  }
}

TEST(ProjectFitting, DefaultGroupsOnlyWhenNoLoudspeakerGroupIsOn) {
  MainSettings main{};
  // Slot 5 lies behind the three default microphone groups. Its name and mask must survive, as the
  // defaults fill their own slots and do not clear the rest.
  std::strcpy(main.mic_group_name[5], "kept");
  main.mic_group[5] = 0x20;
  setDefaultGroupsWhenNone(main);
  // The rows copy the on switches, so the table has to be built after the call. Masks count from
  // bit 0: "FL, FR" is 1 + 2 = 3, and the microphone group "3" is 1 + 2 + 4 = 7, the first three
  // positions.
  const struct {
    int32_t on;
    const char* name;
    uint64_t members;
  } expected[] = {{main.spk_group_on[0], "FL, FR", 3},
                  {main.spk_group_on[1], "All", kAll},
                  {main.mic_group_on[0], "1", 1},
                  {main.mic_group_on[1], "3", 7},
                  {main.mic_group_on[2], "All", kAll}};
  // Names and masks follow the order of the expected rows, two loudspeaker groups and then three
  // microphone groups, because the loop uses one index for all three arrays.
  const char* names[] = {main.spk_group_name[0], main.spk_group_name[1], main.mic_group_name[0],
                         main.mic_group_name[1], main.mic_group_name[2]};
  const uint64_t members[] = {main.spk_group[0], main.spk_group[1], main.mic_group[0], main.mic_group[1],
                              main.mic_group[2]};
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ(expected[g].on, 1) << g;
    EXPECT_STREQ(names[g], expected[g].name) << g;
    EXPECT_EQ(members[g], expected[g].members) << g;
  }
  EXPECT_EQ(main.spk_group_on[2], 0);
  EXPECT_STREQ(main.mic_group_name[5], "kept");
  EXPECT_EQ(main.mic_group[5], 0x20u);

  MainSettings own{};
  // One loudspeaker group that is on, even in a late slot, blocks the defaults. The microphone
  // groups stay empty too, which the comparison of the whole record proves.
  own.spk_group_on[27] = 1;
  std::strcpy(own.spk_group_name[27], "Rear");
  const MainSettings before = own;
  setDefaultGroupsWhenNone(own);
  EXPECT_EQ(std::memcmp(&own, &before, sizeof own), 0);
}

TEST(ProjectFitting, TheLastLoudspeakerOfANameCounts) {
  MeasurementSettings m{};
  m.nchan_spk = 4;
  std::strcpy(m.names_spk[0], "FL");
  std::strcpy(m.names_spk[1], "FC");
  // "FC 2" must not match "FC": the whole name is compared, not its beginning.
  std::strcpy(m.names_spk[2], "FC 2");
  std::strcpy(m.names_spk[3], "FC");
  std::strcpy(m.names_spk[4], "FC");  // beyond nchan_spk
  EXPECT_EQ(lastLoudspeakerNamed(m, "FC"), 3);
  EXPECT_EQ(lastLoudspeakerNamed(m, "FL"), 0);
  EXPECT_EQ(lastLoudspeakerNamed(m, "SUB"), -1);
}

TEST(ProjectFitting, CopiesSubwoofersAndTwoOutputProjectsAreLarge) {
  auto state = std::make_unique<ProjectState>();
  MeasurementSettings& m = state->measurement;
  m.nchan_spk = 6;
  m.subs = 1u << 5;
  m.ch_cp_src[2] = 2;
  // The copy mask includes the source's own bit: 0x4 | 0x8 = 0xc. The source at index 2 has to
  // keep its size, and just index 3 becomes large.
  m.ch_cp[2] = (1u << 2) | (1u << 3);  // FC and its copy
  for (int32_t& size : state->dsp.spk_size) size = 1;
  setLargeLoudspeakers(*state, 8000);
  // Size 0 is large. It goes to the copy at index 3 and to the subwoofer at index 5, whose bit is
  // set in subs.
  const int32_t expected[] = {1, 1, 1, 0, 1, 0, 1};  // the last is beyond nchan_spk
  for (int i = 0; i < 7; ++i) EXPECT_EQ(state->dsp.spk_size[i], expected[i]) << i;

  // Starting from 2 tells the new zeros from those of the first half. With two outputs all six
  // loudspeakers in use become large, whatever their role.
  for (int32_t& size : state->dsp.spk_size) size = 2;
  setLargeLoudspeakers(*state, 2000);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(state->dsp.spk_size[i], 0) << i;
  EXPECT_EQ(state->dsp.spk_size[6], 2);
}

// Above 96 a sub overhead is the mark of none. The mixer record keeps no
// mark: it takes the measured overhead, or the box's (offline, the one of
// the calibration record held), as the measured one does when connected.
TEST(ProjectFitting, SubOverheadMarksTakeTheMeasuredOrTheBoxsOverhead) {
  // The measured value is settled first and the mixer's mark then takes the result: 1000 and 1000
  // become 7 and 7 when connected. Offline the measured mark stays at 1000, so the mixer takes the
  // 7 directly.
  const struct {
    const char* label;
    float measured, mixer;
    bool connected;
    float measuredTaken, mixerTaken;
  } rows[] = {
      {"both set", 3.0f, -4.5f, true, 3.0f, -4.5f},
      {"the mixer's the measured one", 3.0f, 1000.0f, true, 3.0f, 3.0f},
      {"both the box's", 1000.0f, 1000.0f, true, 7.0f, 7.0f},
      {"the measured one the box's", 96.5f, -4.5f, true, 7.0f, -4.5f},
      {"96 dB is no mark", 96.0f, 96.0f, true, 96.0f, 96.0f},
      {"offline, the mixer's the measured one", 3.0f, 1000.0f, false, 3.0f, 3.0f},
      {"offline, none measured stays", 1000.0f, -4.5f, false, 1000.0f, -4.5f},
      {"offline, the mixer's the record's", 1000.0f, 1000.0f, false, 1000.0f, 7.0f},
  };
  auto state = std::make_unique<ProjectState>();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    state->measurement.sub_overhead_dB = row.measured;
    state->dsp.sub_overhead_dB = row.mixer;
    takeSubOverheads(*state, 7.0f, row.connected);
    EXPECT_EQ(state->measurement.sub_overhead_dB, row.measuredTaken);
    EXPECT_EQ(state->dsp.sub_overhead_dB, row.mixerTaken);
  }
}

TEST(ProjectFitting, MissingPresetsAreResetToTheCurrentRecord) {
  auto state = std::make_unique<ProjectState>();
  state->main.preset = 2;
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    // Distinct trims, 1 to 10, show later which presets were kept and which were overwritten by
    // the current record's -5.
    state->presets[k].gain_trim[0] = static_cast<float>(k + 1);
    state->main.preset_on[k] = 1;
  }
  state->dsp.gain_trim[0] = -5.0f;

  EXPECT_EQ(resetMissingPresets(*state, 10), PresetFit::complete);
  EXPECT_EQ(state->main.preset, 2);
  EXPECT_EQ(state->presets[9].gain_trim[0], 10.0f);

  // Four presets read means that indexes 0 to 3 are kept. The selected index 2 is among them, yet
  // the selection is still cleared to -1.
  EXPECT_EQ(resetMissingPresets(*state, 4), PresetFit::someMissing);
  EXPECT_EQ(state->main.preset, -1);
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    const bool kept = k < 4;
    EXPECT_EQ(state->presets[k].gain_trim[0], kept ? static_cast<float>(k + 1) : -5.0f) << k;
    EXPECT_EQ(state->main.preset_on[k], kept ? 1 : 0) << k;
  }

  // The same state goes on from the step before, so this call has to replace the four presets that
  // were still kept.
  EXPECT_EQ(resetMissingPresets(*state, 0), PresetFit::noneRead);
  for (int k = 0; k < PROJECT_PRESETS; ++k) {
    EXPECT_EQ(std::memcmp(&state->presets[k], &state->dsp, sizeof(DspParams)), 0) << k;
    EXPECT_EQ(state->main.preset_on[k], 0) << k;
  }
}

TEST(ProjectFitting, TheSubwooferMovesToTheProgramsLastOutput) {
  const struct {
    int32_t fileType, programType;
    uint32_t subMap, expectedMap;
    int32_t expectedSub;
  } rows[] = {
      {4000, 8000, 0x8, 0x80, 1},          // the 4-output model's sub output to the 8-output model's
      {4000, 8000, 0x0, 0x0, 0},           // no subwoofer stays none
      {8000, 8000, 0x80 | 0x20, 0xa0, 1},  // further sub outputs stay
      {8000, 4000, 0x80, 0x8, 1},
      {16000, 2000, 0x8000, 0x0, 1},  // a 2-output model has no last output for it
  };
  for (const auto& row : rows) {
    voq_speaker_format format{};
    format.sub_map = row.subMap;
    // The switch starts as the opposite of the expected value, so the conversion must set it
    // itself. It follows the file's outputs: from 16000 to 2000 the map ends empty, but the switch
    // is still 1.
    format.sub = 1 - row.expectedSub;
    const voq_speaker_format converted = subwooferOutputsFor(format, row.fileType, row.programType);
    EXPECT_EQ(converted.sub_map, row.expectedMap) << row.fileType << " to " << row.programType;
    EXPECT_EQ(converted.sub, row.expectedSub) << row.fileType << " to " << row.programType;
  }
}

}  // namespace
