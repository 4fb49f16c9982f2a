#include "preset_copy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// A record whose every value says where it came from.
DspParams marked(float mark) {
  DspParams d{};
  d.neq = 10;
  d.apply_trim = 1;
  d.apply_eq = static_cast<int32_t>(mark);
  d.apply_eq_gain = mark;
  d.apply_tc = static_cast<int32_t>(mark);
  d.ch2_uses_ch1_del = static_cast<int32_t>(mark);
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c) {
    d.gain_trim[c] = mark + c;
    d.delay_trim[c] = mark - c;
    d.polarity[c] = static_cast<int32_t>(mark) + c;
    for (int k = 0; k < DSP_MAX_EQ_CELLS; ++k) {
      d.eq_cells[c][k] = EqCell{5, mark * 100 + k, mark, 1};
      d.eq_grps[c][k] = static_cast<int32_t>(mark);
    }
  }
  d.bass_gain = mark;
  d.cross_over_1.f_Hz = mark;
  d.limiter = static_cast<int32_t>(mark);
  d.depth = mark;
  return d;
}

bool same(const DspParams& a, const DspParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool channelCopied(const DspParams& d, const DspParams& source, int c) {
  return d.gain_trim[c] == source.gain_trim[c] && d.delay_trim[c] == source.delay_trim[c] &&
         d.polarity[c] == source.polarity[c] &&
         std::memcmp(d.eq_cells[c], source.eq_cells[c], sizeof d.eq_cells[c]) == 0 &&
         std::memcmp(d.eq_grps[c], source.eq_grps[c], sizeof d.eq_grps[c]) == 0;
}

struct Stored {
  std::unique_ptr<ProjectState> live = std::make_unique<ProjectState>();
  DspParams mainConfiguration = marked(1);
  Stored() {
    live->main.preset = -1;
    live->dsp = marked(2);  // the edited main configuration, newer than its copy
    for (int p = 0; p < PROJECT_PRESETS; ++p) live->presets[p] = marked(10 + p);
    for (int p : {0, 3, 4, 7}) live->main.preset_on[p] = 1;
  }
};

TEST(PresetCopy, CalibrationPartFollowsTheChannelMask) {
  const DspParams source = marked(3);
  DspParams onlyTwoAndThree = marked(4);
  copyCalibrationPart(onlyTwoAndThree, source, 0b1100);
  EXPECT_TRUE(channelCopied(onlyTwoAndThree, source, 2));
  EXPECT_TRUE(channelCopied(onlyTwoAndThree, source, 3));
  EXPECT_FALSE(channelCopied(onlyTwoAndThree, source, 1));
  EXPECT_FALSE(channelCopied(onlyTwoAndThree, source, 4));
  EXPECT_EQ(onlyTwoAndThree.apply_eq, 3);
  EXPECT_EQ(onlyTwoAndThree.apply_eq_gain, 3.0f);
  EXPECT_EQ(onlyTwoAndThree.ch2_uses_ch1_del, 4);
  // Not calibration: tone control, crossovers, limiter, upmix.
  EXPECT_EQ(onlyTwoAndThree.apply_tc, 4);
  EXPECT_EQ(onlyTwoAndThree.bass_gain, 4.0f);
  EXPECT_EQ(onlyTwoAndThree.cross_over_1.f_Hz, 4.0f);
  EXPECT_EQ(onlyTwoAndThree.limiter, 4);
  EXPECT_EQ(onlyTwoAndThree.depth, 4.0f);

  for (uint64_t mask : {uint64_t{1}, uint64_t{2}}) {
    DspParams withChannel = marked(4);
    copyCalibrationPart(withChannel, source, mask);
    EXPECT_EQ(withChannel.ch2_uses_ch1_del, 3) << mask;
  }
}

TEST(PresetCopy, MainAndAllPresetsTakeTheWholeSource) {
  Stored s;
  ASSERT_TRUE(copyPresets(*s.live, s.mainConfiguration, PRESET_CHOICE_FIRST_PRESET + 3,
                          PRESET_CHOICE_MAIN_AND_ALL_PRESETS, presetCopyAll));
  const DspParams source = marked(13);
  EXPECT_TRUE(same(s.mainConfiguration, source));
  EXPECT_TRUE(same(s.live->dsp, source));  // reloaded from the main configuration
  for (int p = 0; p < PROJECT_PRESETS; ++p)
    EXPECT_EQ(same(s.live->presets[p], source), s.live->main.preset_on[p] != 0) << p;
}

TEST(PresetCopy, AllPresetsLeavesTheMainConfigurationAndMissingPresets) {
  Stored s;
  ASSERT_TRUE(copyPresets(*s.live, s.mainConfiguration, PRESET_CHOICE_MAIN, PRESET_CHOICE_ALL_PRESETS,
                          presetCopyAll));
  // The source is the edited main configuration, stored before the copy.
  EXPECT_TRUE(same(s.mainConfiguration, marked(2)));
  EXPECT_TRUE(same(s.live->dsp, marked(2)));
  for (int p = 0; p < PROJECT_PRESETS; ++p)
    EXPECT_TRUE(same(s.live->presets[p], s.live->main.preset_on[p] ? marked(2) : marked(10 + p))) << p;
}

TEST(PresetCopy, CalibrationModesKeepTheRestOfTheDestination) {
  Stored s;
  s.live->main.spk_include = 0b1100;
  ASSERT_TRUE(copyPresets(*s.live, s.mainConfiguration, PRESET_CHOICE_FIRST_PRESET + 0,
                          PRESET_CHOICE_FIRST_PRESET + 7, presetCopySelectedCalibration));
  const DspParams& destination = s.live->presets[7];
  EXPECT_TRUE(channelCopied(destination, marked(10), 2));
  EXPECT_TRUE(channelCopied(destination, marked(10), 3));
  EXPECT_FALSE(channelCopied(destination, marked(10), 0));
  EXPECT_EQ(destination.ch2_uses_ch1_del, 17);
  EXPECT_EQ(destination.apply_tc, 17);

  ASSERT_TRUE(copyPresets(*s.live, s.mainConfiguration, PRESET_CHOICE_FIRST_PRESET + 0,
                          PRESET_CHOICE_FIRST_PRESET + 4, presetCopyCalibration));
  EXPECT_TRUE(channelCopied(s.live->presets[4], marked(10), 0));
  EXPECT_EQ(s.live->presets[4].ch2_uses_ch1_del, 10);
  EXPECT_EQ(s.live->presets[4].apply_tc, 14);
  EXPECT_EQ(s.live->presets[4].cross_over_1.f_Hz, 14.0f);
}

TEST(PresetCopy, CopyingIntoTheActivePresetChangesTheLiveRecord) {
  Stored s;
  s.live->main.preset = 4;
  s.live->dsp = marked(20);  // preset 4 as edited
  ASSERT_TRUE(copyPresets(*s.live, s.mainConfiguration, PRESET_CHOICE_MAIN, PRESET_CHOICE_FIRST_PRESET + 4,
                          presetCopyAll));
  EXPECT_TRUE(same(s.live->dsp, marked(1)));
  EXPECT_TRUE(same(s.live->presets[4], marked(1)));

  // Source equal to destination: the edited record is stored and reloaded.
  s.live->dsp = marked(21);
  ASSERT_TRUE(copyPresets(*s.live, s.mainConfiguration, PRESET_CHOICE_FIRST_PRESET + 4,
                          PRESET_CHOICE_FIRST_PRESET + 4, presetCopyAll));
  EXPECT_TRUE(same(s.live->dsp, marked(21)));
  EXPECT_TRUE(same(s.live->presets[4], marked(21)));
  EXPECT_TRUE(same(s.mainConfiguration, marked(1)));
}

TEST(PresetCopy, ChoicesTheDialogDoesNotOfferChangeNothing) {
  Stored s;
  const ProjectState before = *s.live;
  const int bad[][3] = {{0, 1, 0}, {12, 1, 0}, {1, 12, 0}, {1, 1001, 0}, {1, 1, 3}, {1, 1, -1}};
  for (const auto& b : bad) {
    EXPECT_FALSE(copyPresets(*s.live, s.mainConfiguration, b[0], b[1], b[2]));
    EXPECT_EQ(std::memcmp(&before, s.live.get(), sizeof before), 0);
    EXPECT_TRUE(same(s.mainConfiguration, marked(1)));
  }
}

}  // namespace
