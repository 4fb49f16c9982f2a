// Test-signal settings: the usable auralization preset, the subwoofer
// outputs, the road renderer and the road-noise pairs.

#include "test_signal_settings.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(AuralizationPresets, ASelectedPresetThatIsOnStaysAndOthersGiveWayToTheFirstOn) {
  const struct {
    const char* label;
    std::vector<int> on;
    int32_t selected;
    int32_t expectedSelected;
  } cases[] = {{"none on", {}, 4, 0},
               {"3 and 5 on, 0 selected", {3, 5}, 0, 3},
               {"5 selected and on", {3, 5}, 5, 5},
               {"selection out of range", {7}, 12, 7},
               {"negative selection", {2}, -1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    NoiseSettings s{};
    for (int p : c.on) s.auralization_on[p] = 1;
    s.auralization_select = c.selected;
    ensureUsableAuralizationPreset(s);
    EXPECT_EQ(s.auralization_select, c.expectedSelected);
    // With none on, selecting preset 0 is not enough: it must be switched on as well, so that the
    // selection points at a preset that is on.
    EXPECT_EQ(s.auralization_on[0], c.on.empty() ? 1 : s.auralization_on[0]);
  }
}

// The second subwoofer counts only while the first is on, hence no output for 0, 1.
TEST(BinauralSubwoofers, OutputsOfBinauralPlayback) {
  const struct {
    int32_t on, on2;
    int outputs;
  } cases[] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 1}, {1, 1, 2}};
  for (const auto& c : cases) {
    NoiseSettings s{};
    s.binaural_sub_on = c.on;
    s.binaural_sub2_on = c.on2;
    EXPECT_EQ(binauralSubwooferOutputs(s), c.outputs) << c.on << c.on2;
  }
}

TEST(RoadRenderer, NoSourcesTheHeadphoneEqualiserAndTheSubwoofers) {
  NoiseSettings s{};
  s.hp_eq = 1;
  s.hp_eq_ls_Hz = 105.0f;
  s.hp_eq_ls_dB = -6.0f;
  s.hp_eq_hs_Hz = 2500.0f;
  s.hp_eq_hs_dB = 1.8f;
  s.binaural_sub_on = 1;
  HrtfParams p{};
  // A leftover channel count, which the call must set back to 0.
  p.channels = 8;
  setRoadRendererParams(p, s, 44100.0f, 2048);
  EXPECT_EQ(p.flags, 0x1A80);
  EXPECT_EQ(p.channels, 0);
  EXPECT_EQ(p.fs, 44100.0f);
  EXPECT_EQ(p.block, 2048);
  EXPECT_EQ(p.eq_low_db, -6.0f);
  EXPECT_EQ(p.eq_high_hz, 2500.0f);
  EXPECT_EQ(p.head_width, 240.0f);  // the renderer's defaults beneath

  s.hp_eq = 0;
  s.binaural_sub_on = 0;
  // The same record is used again, so the flags of the first call must be cleared and not merely
  // added to; with both switches off none of the bits of 0x1A80 may remain.
  setRoadRendererParams(p, s, 48000.0f, 2048);
  EXPECT_EQ(p.flags, 0);
}

// A recording of 3 frames and 4 channels: sample (frame f, channel c) is
// 10 f + c + 1.
class RoadPairs : public ::testing::Test {
 protected:
  std::vector<float> samples{1, 2, 3, 4, 11, 12, 13, 14, 21, 22, 23, 24};
  // Points into samples, which must therefore stay declared before it: members are initialised in
  // the order of their declaration.
  RoadNoise road{samples.data(), 3, 4};
  // One element more than the longest run below, so that a write past the requested frames shows.
  float left[5] = {}, right[5] = {};
};

TEST_F(RoadPairs, APairPlaysItsTwoChannelsAndWrapsAtTheEnd) {
  float gain = 1.0f;
  // Pairs count from 1, so pair 2 is channels 2 and 3. Starting at frame 1, the left side reads
  // 13, 23, 3, 13 at half level; the position returned is the next frame to play, (1 + 4) mod 3 =
  // 2.
  EXPECT_EQ(addRoadPair(road, 2, 1, gain, 0.0f, 0.5f, left, right, 4), 2);
  const float expectedLeft[] = {6.5f, 11.5f, 1.5f, 6.5f, 0.0f};
  const float expectedRight[] = {7.0f, 12.0f, 2.0f, 7.0f, 0.0f};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(left[i], expectedLeft[i]) << i;
    EXPECT_EQ(right[i], expectedRight[i]) << i;
  }
}

TEST_F(RoadPairs, TheFadeGainMovesPerFrameWithinZeroAndOne) {
  float gain = 0.25f;
  // Each frame is played with the gain before its step: 0.25, 0.75, then 1.25 held to 1.
  addRoadPair(road, 1, 0, gain, 0.5f, 1.0f, left, right, 3);
  EXPECT_EQ(gain, 1.0f);
  EXPECT_EQ(left[0], 0.25f * 1);
  EXPECT_EQ(left[1], 0.75f * 11);
  EXPECT_EQ(left[2], 1.0f * 21);
  addRoadPair(road, 1, 0, gain, -0.75f, 1.0f, left, right, 2);
  EXPECT_EQ(gain, 0.0f);
  // The output is added to, not replaced: 0.75 * 11 remains from the first call, and the second
  // adds 11 at gain 1 - 0.75 = 0.25.
  EXPECT_EQ(left[1], 0.75f * 11 + 0.25f * 11);
}

TEST_F(RoadPairs, PairsOutsideTheRecordingAndAPositionBeyondItsEnd) {
  EXPECT_TRUE(roadPairPlays(road, 2));
  // Four channels make pairs 1 and 2; 0 is no pair, and 3 would need channels 4 and 5.
  for (const int32_t pair : {0, -1, 3}) EXPECT_FALSE(roadPairPlays(road, pair)) << pair;
  EXPECT_FALSE(roadPairPlays(RoadNoise{nullptr, 3, 4}, 1));
  EXPECT_FALSE(roadPairPlays(RoadNoise{samples.data(), 0, 4}, 1));
  float gain = 1.0f;
  // A position beyond the end restarts at frame 0 and is not wrapped: 7 mod 3 would be frame 1 and
  // give 11 instead of 1.
  EXPECT_EQ(addRoadPair(road, 1, 7, gain, 0.0f, 1.0f, left, right, 1), 1);
  EXPECT_EQ(left[0], 1.0f);
}

}  // namespace
