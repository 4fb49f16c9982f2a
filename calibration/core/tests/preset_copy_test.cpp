/*
 * Checks copies between the main configuration and the presets, and then between auralization
 * presets, on records whose values tell where they came from. A mixer record can sit in three
 * places: the live record being edited, the stored main configuration and the preset slots.
 * copyPresets first stores the live record in the slot it belongs to, then copies, then reloads
 * the live record, so the tests look at the live and the stored side. Whole records are compared
 * byte by byte, which also catches changes to fields a test does not name.
 */
#include "preset_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// A record whose every value says where it came from.
DspParams marked(float mark) {
  // Fields not set below have the same value in every record, which same() relies on when it
  // compares whole records.
  DspParams d{};
  // This and apply_trim do not depend on the mark, so they cannot show which record a value came
  // from.
  d.neq = 10;
  d.apply_trim = 1;
  d.apply_eq = static_cast<int32_t>(mark);
  d.apply_eq_gain = mark;
  d.apply_tc = static_cast<int32_t>(mark);
  d.ch2_uses_ch1_del = static_cast<int32_t>(mark);
  for (int c = 0; c < DSP_MAX_CHANNELS; ++c) {
    // Gain rises with the channel and delay falls, so a value from a neighbouring channel cannot
    // pass for another mark in both. A gain of 4 could be marked(3) on channel 1 or marked(4) on
    // channel 0, but the delays are 2 and 4.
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

// Compares every byte, so fields added to DspParams later are covered without a change here.
bool same(const DspParams& a, const DspParams& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// True when all five per-channel arrays agree for channel c. A false result says that at least one
// differs, not that nothing was copied.
bool channelCopied(const DspParams& d, const DspParams& source, int c) {
  return d.gain_trim[c] == source.gain_trim[c] && d.delay_trim[c] == source.delay_trim[c] &&
         d.polarity[c] == source.polarity[c] &&
         std::memcmp(d.eq_cells[c], source.eq_cells[c], sizeof d.eq_cells[c]) == 0 &&
         std::memcmp(d.eq_grps[c], source.eq_grps[c], sizeof d.eq_grps[c]) == 0;
}

// The starting point of the copy tests. The marks separate the places: 1 is the stored main
// configuration, 2 the live record and 10 + p the slot of preset p.
struct Stored {
  std::unique_ptr<ProjectState> live = std::make_unique<ProjectState>();
  DspParams mainConfiguration = marked(1);
  Stored() {
    // With -1 no preset is active, so the live record belongs to the main configuration and is
    // stored there before a copy.
    live->main.preset = -1;
    live->dsp = marked(2);  // the edited main configuration, newer than its copy
    for (int p = 0; p < PROJECT_PRESETS; ++p) live->presets[p] = marked(10 + p);
    // Only these four presets are switched on; the other slots still hold their marks, which shows
    // whether a copy to all presets leaves them alone.
    for (int p : {0, 3, 4, 7}) live->main.preset_on[p] = 1;
  }
};

TEST(PresetCopy, CalibrationPartFollowsTheChannelMask) {
  const DspParams source = marked(3);
  DspParams onlyTwoAndThree = marked(4);
  // Bit c of the mask stands for channel c counted from zero, so 0b1100 selects channels 2 and 3.
  copyCalibrationPart(onlyTwoAndThree, source, 0b1100);
  EXPECT_TRUE(channelCopied(onlyTwoAndThree, source, 2));
  EXPECT_TRUE(channelCopied(onlyTwoAndThree, source, 3));
  EXPECT_FALSE(channelCopied(onlyTwoAndThree, source, 1));
  EXPECT_FALSE(channelCopied(onlyTwoAndThree, source, 4));
  // The equaliser switch and its gain belong to the whole record, so they follow the source
  // whichever channels are selected.
  EXPECT_EQ(onlyTwoAndThree.apply_eq, 3);
  EXPECT_EQ(onlyTwoAndThree.apply_eq_gain, 3.0f);
  // This flag ties the first two channels together, and neither is in the mask, so the destination
  // keeps its 4. The loop below shows that bit 0 or bit 1 alone is enough to copy it.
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
  // The source choice is the preset with index 3, whose slot was filled with 10 + 3.
  const DspParams source = marked(13);
  EXPECT_TRUE(same(s.mainConfiguration, source));
  EXPECT_TRUE(same(s.live->dsp, source));  // reloaded from the main configuration
  // Equality has to match preset_on exactly: slots 0, 3, 4 and 7 take the source, while a slot
  // that is off still has its own mark and must differ.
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
  // presetCopySelectedCalibration takes its channel mask from here. presetCopyCalibration further
  // down copies channel 0 as well, although the mask does not include it.
  s.live->main.spk_include = 0b1100;
  ASSERT_TRUE(copyPresets(*s.live, s.mainConfiguration, PRESET_CHOICE_FIRST_PRESET + 0,
                          PRESET_CHOICE_FIRST_PRESET + 7, presetCopySelectedCalibration));
  const DspParams& destination = s.live->presets[7];
  EXPECT_TRUE(channelCopied(destination, marked(10), 2));
  EXPECT_TRUE(channelCopied(destination, marked(10), 3));
  EXPECT_FALSE(channelCopied(destination, marked(10), 0));
  // The destination was marked(17). Channels 0 and 1 are not selected, so the delay flag stays 17,
  // as does the tone control, which is not calibration.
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
  // The live record now belongs to preset 4, so the main configuration is read as stored,
  // marked(1), and not replaced by the edits first. The copy then overwrites both the slot and the
  // live record, and the edits marked 20 are gone.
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
  // Slot 4 held marked(1) from the copy above. Finding 21 in both places shows that the edits were
  // stored before the copy and survived the reload.
  EXPECT_TRUE(same(s.live->dsp, marked(21)));
  EXPECT_TRUE(same(s.live->presets[4], marked(21)));
  EXPECT_TRUE(same(s.mainConfiguration, marked(1)));
}

TEST(PresetCopy, ChoicesTheDialogDoesNotOfferChangeNothing) {
  Stored s;
  const ProjectState before = *s.live;
  // Each row is source, destination and mode, with one of the three out of range: two sources, two
  // destinations, then two modes.
  const int bad[][3] = {{0, 1, 0}, {12, 1, 0}, {1, 12, 0}, {1, 1001, 0}, {1, 1, 3}, {1, 1, -1}};
  for (const auto& b : bad) {
    EXPECT_FALSE(copyPresets(*s.live, s.mainConfiguration, b[0], b[1], b[2]));
    EXPECT_EQ(std::memcmp(&before, s.live.get(), sizeof before), 0);
    // The live record is marked(2), so a main configuration still at marked(1) shows that a
    // refused call does not even store the edits.
    EXPECT_TRUE(same(s.mainConfiguration, marked(1)));
  }
}

}  // namespace

// ---- Auralization presets

namespace {

// Every field of preset p set to values of its own.
std::unique_ptr<NoiseSettings> distinctPresets() {
  auto noise = std::make_unique<NoiseSettings>();
  // Clears padding and any field not set below, so that two calls give identical bytes and memcmp
  // can compare the whole block.
  std::memset(noise.get(), 0, sizeof *noise);
  for (int p = 0; p < PROJECT_PRESETS; ++p) {
    // Starts at 1, so the values of preset 0 differ from cleared memory.
    const float v = static_cast<float>(p + 1);
    noise->auralization_on[p] = p % 2;
    std::snprintf(noise->auralization_name[p], PROJECT_NAME_SIZE, "Preset %d", p);
    for (int s = 0; s < PROJECT_MAX_SPEAKERS; ++s) {
      noise->spk_azi[s][p] = 10 * v + s;
      noise->spk_ele[s][p] = -v - s;
    }
    noise->mic_L[p] = p;
    noise->mic_R[p] = p + 20;
    noise->mic_R_delay[p] = v / 10;
    noise->mic_LR_dist[p] = v / 100;
    noise->bin_LR_swap[p] = p % 2;
    noise->brir[p] = p + 40;
    noise->tracking_range_deg[p] = 30 * v;
    noise->tracking_tuning[p] = v / 1000;
  }
  return noise;
}

}  // namespace

TEST(AuralizationPresetCopy, DestinationTakesTheRoomAndMicrophonesAndKeepsItsIdentity) {
  const auto before = distinctPresets();
  auto noise = distinctPresets();
  // Dialog ids: preset 3 onto preset 8.
  ASSERT_TRUE(copyAuralizationPreset(*noise, 3, 8));
  // Dialog ids count from 1 and the arrays from 0. One index is even and the other odd, so the
  // flags set from p % 2 are 0 and 1 and can show whether they were copied.
  const int from = 2, to = 7;
  for (int s = 0; s < PROJECT_MAX_SPEAKERS; ++s) {
    EXPECT_EQ(noise->spk_azi[s][to], before->spk_azi[s][from]);
    EXPECT_EQ(noise->spk_ele[s][to], before->spk_ele[s][from]);
  }
  EXPECT_EQ(noise->mic_L[to], before->mic_L[from]);
  EXPECT_EQ(noise->mic_R[to], before->mic_R[from]);
  EXPECT_EQ(noise->mic_R_delay[to], before->mic_R_delay[from]);
  EXPECT_EQ(noise->mic_LR_dist[to], before->mic_LR_dist[from]);
  EXPECT_EQ(noise->bin_LR_swap[to], before->bin_LR_swap[from]);
  EXPECT_EQ(noise->brir[to], before->brir[from]);
  // The switch, the name and the two tracking values belong to the destination and must survive
  // the copy.
  EXPECT_EQ(noise->auralization_on[to], before->auralization_on[to]);
  EXPECT_STREQ(noise->auralization_name[to], before->auralization_name[to]);
  EXPECT_EQ(noise->tracking_range_deg[to], before->tracking_range_deg[to]);
  EXPECT_EQ(noise->tracking_tuning[to], before->tracking_tuning[to]);

  // Nothing else moved: undo the copied fields and compare the whole block.
  for (int s = 0; s < PROJECT_MAX_SPEAKERS; ++s) {
    noise->spk_azi[s][to] = before->spk_azi[s][to];
    noise->spk_ele[s][to] = before->spk_ele[s][to];
  }
  noise->mic_L[to] = before->mic_L[to];
  noise->mic_R[to] = before->mic_R[to];
  noise->mic_R_delay[to] = before->mic_R_delay[to];
  noise->mic_LR_dist[to] = before->mic_LR_dist[to];
  noise->bin_LR_swap[to] = before->bin_LR_swap[to];
  noise->brir[to] = before->brir[to];
  EXPECT_EQ(std::memcmp(noise.get(), before.get(), sizeof *noise), 0);
}

TEST(AuralizationPresetCopy, ChoicesWithoutTwoDifferentPresetsCopyNothing) {
  // 0 is a list with nothing selected (the first preset disabled).
  const struct {
    // The rows cover an empty list on either side or both, a preset copied onto itself, and ids
    // above and below the accepted range.
    int source, destination;
  } cases[] = {{0, 4}, {4, 0}, {0, 0}, {5, 5}, {11, 2}, {2, 11}, {-1, 3}};
  const auto before = distinctPresets();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " onto " << c.destination);
    // A new block for each row, so a copy made by mistake in one row cannot affect the comparison
    // in the next.
    auto noise = distinctPresets();
    EXPECT_FALSE(copyAuralizationPreset(*noise, c.source, c.destination));
    EXPECT_EQ(std::memcmp(noise.get(), before.get(), sizeof *noise), 0);
  }
}
