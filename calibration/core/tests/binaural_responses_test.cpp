/*
 * Checks which sources each ear is rendered from, which renderer parameters response calculation
 * and playback get, and how the two parts of an auralization are merged. The renderer tests share
 * one project whose loudspeakers differ in angle and gain, so an expected number tells which
 * loudspeaker was read. Both use the same settings but treat subwoofers, gains and room responses
 * differently. The tests alter their own copy of the project between calls to bring out single
 * rules.
 */
#include "binaural_responses.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int32_t, int32_t>>;  // (response, loudspeaker)

// Turns a counted array into a vector, so one comparison covers length, order and content.
Pairs pairsOf(const BinauralSource* sources, int32_t count) {
  Pairs pairs;
  for (int32_t i = 0; i < count; ++i) pairs.emplace_back(sources[i].response, sources[i].speaker);
  return pairs;
}

// A curve belongs to an ear when the ear's mask has the bit of the curve's own loudspeaker. The
// right mask 0x28 has bits 3 and 5, whose curves stand at indices 2 and 3, hence {2, 3} and {3,
// 5}. The group's sum stands at index 1 for loudspeaker 2 with members 0x6: bit 2 selects it, bit
// 1 alone does not. Only a sum is kept from going to both ears.
TEST(BinauralSourceLists, LoudspeakersReproduceTheInputsOfTheirMasks) {
  // Curves of loudspeakers 0, 2 (a copy group's sum), 3 and 5.
  const TimeCurve curves[] = {{0, 0x1, false}, {2, 0x6, true}, {3, 0x8, false}, {5, 0x20, false}};
  struct Row {
    const char* label;
    uint64_t left, right;
    Pairs l, r;
  };
  const Row rows[] = {
      {"empty masks", 0, 0, {}, {}},
      {"split", 0x1, 0x28, {{0, 0}}, {{2, 3}, {3, 5}}},
      {"in both", 0x9, 0x9, {{0, 0}, {2, 3}}, {{0, 0}, {2, 3}}},
      {"a group's sum in both goes left only", 0x4, 0x4, {{1, 2}}, {}},
      {"a group's sum in the right mask only", 0x0, 0x4, {}, {{1, 2}}},
      {"a member's bit does not count", 0x2, 0x2, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    const BinauralSourceLists lists = binauralSourceLists(curves, 4, row.left, row.right);
    EXPECT_EQ(pairsOf(lists.left, lists.leftCount), row.l);
    EXPECT_EQ(pairsOf(lists.right, lists.rightCount), row.r);
  }
}

// Loudspeaker ch gets an azimuth of 30 * (ch + 1) degrees, an elevation of 5 * ch and a gain of
// -ch dB, stored under selection 2. Both microphones are the same, so the rules for two
// microphones stay out until a test changes one.
std::unique_ptr<ProjectState> headphoneProject() {
  auto p = std::make_unique<ProjectState>();
  p->measurement.nchan_spk = 3;
  p->measurement.sfreq_Hz = 48000.0f;
  NoiseSettings& n = p->noise;
  n.auralization_select = 2;
  for (int ch = 0; ch < 3; ++ch) {
    n.spk_azi[ch][2] = 30.0f * (ch + 1);
    n.spk_ele[ch][2] = 5.0f * ch;
    p->dsp.spk_gain[ch] = -1.0f * ch;
  }
  n.mic_L[2] = n.mic_R[2] = 1;
  n.mic_LR_dist[2] = 170.0f;
  n.hp_eq = 1;
  n.hp_eq_ls_Hz = 90.0f;
  n.hrtf_eq = 1;
  n.binaural_sub_on = n.binaural_sub2_on = 1;
  return p;
}

// Channels follow the source list, not the loudspeaker order: the first source names loudspeaker
// 2, so channel 0 has azimuth 90, elevation 10 and gain -2. The project has both subwoofers on,
// yet the flags must contain none of theirs.
TEST(BinauralRenderer, ResponsesRenderTheListWithoutSubwoofers) {
  auto p = headphoneProject();
  const BinauralSource sources[] = {{0, 2}, {1, 0}};
  HrtfParams one = binauralResponseRendererParams(*p, 24000, sources, 2, 1, RenderedEars::both);
  EXPECT_EQ(one.fs, 48000.0f);
  EXPECT_EQ(one.block, 24000);
  EXPECT_EQ(one.channels, 2);
  EXPECT_EQ(one.rir_len, 0);
  EXPECT_EQ(one.azimuth[0], 90.0f);
  EXPECT_EQ(one.elevation[0], 10.0f);
  EXPECT_EQ(one.gain_db[0], -2.0f);
  EXPECT_EQ(one.azimuth[1], 30.0f);
  EXPECT_EQ(one.gain_db[1], 0.0f);
  EXPECT_EQ(one.ref_head_width, 170.0f);
  EXPECT_EQ(one.eq_low_hz, 90.0f);
  EXPECT_EQ(one.flags, KV_HRTF_HEADPHONE_EQ);
  EXPECT_EQ(one.itd_az_exp, 1.2f);
  EXPECT_EQ(one.cue_az_exp, 1.0f);

  // Only the argument after the source count goes from 1 to 2. It lowers both azimuth exponents
  // and leaves the elevation exponent alone.
  const HrtfParams two = binauralResponseRendererParams(*p, 24000, sources, 2, 2, RenderedEars::both);
  EXPECT_EQ(two.itd_az_exp, 0.5f);
  EXPECT_EQ(two.cue_az_exp, 0.5f);
  EXPECT_EQ(two.itd_el_exp, one.itd_el_exp);

  // Two microphones without a room response: relative delays, one ear each.
  p->noise.mic_R[2] = 2;
  const HrtfParams left = binauralResponseRendererParams(*p, 24000, sources, 2, 1, RenderedEars::leftOnly);
  EXPECT_EQ(left.flags, KV_HRTF_HEADPHONE_EQ | KV_HRTF_REF_HEAD | KV_HRTF_RIGHT_OFF);
  const HrtfParams right = binauralResponseRendererParams(*p, 24000, sources, 2, 1, RenderedEars::rightOnly);
  EXPECT_EQ(right.flags, KV_HRTF_HEADPHONE_EQ | KV_HRTF_REF_HEAD | KV_HRTF_LEFT_OFF);
}

// Playback takes the loudspeakers in their own order and ignores spk_gain: the gains are 0 dB
// although the project holds 0, -1 and -2.
TEST(BinauralRenderer, PlaybackConvolvesEachLoudspeakersRoomWithTheSubwoofers) {
  auto p = headphoneProject();
  const HrtfParams params = binauralPlaybackRendererParams(*p, 3, 9600);
  EXPECT_EQ(params.block, BINAURAL_PLAYBACK_BLOCK);
  EXPECT_EQ(params.channels, 3);
  EXPECT_EQ(params.rir_len, 9600);
  EXPECT_EQ(params.flags, KV_HRTF_ROOM | KV_HRTF_HEADPHONE_EQ | KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2 |
                              KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT);
  for (int j = 0; j < 3; ++j) {
    EXPECT_EQ(params.azimuth[j], 30.0f * (j + 1));
    EXPECT_EQ(params.gain_db[j], 0.0f);
    EXPECT_EQ(params.mute[j], 0);
    // Only the length of the room responses is set at this point; the pointers to them are still
    // null.
    EXPECT_EQ(params.rir_left[j], nullptr);
  }
  // Here the first switch also removes the compressor and limiter flags, although binaural_sub2_on
  // is still set.
  p->noise.binaural_sub_on = 0;
  EXPECT_EQ(binauralPlaybackRendererParams(*p, 3, 9600).flags, KV_HRTF_ROOM | KV_HRTF_HEADPHONE_EQ);
}

// Part two is added to part one sample by sample and then zeroed. Each sample starts as its own
// index, so a mixed-up slot changes the sum: with n = 5, slot 2 starts at 10, and the first merged
// sample is 0 + 10 = 10.
TEST(AuralizationParts, MergeIntoPartOneAndLeavePartTwoSilent) {
  constexpr size_t n = 5;
  std::vector<float> responses(AURALIZATION_RESPONSES * n);
  for (size_t i = 0; i < responses.size(); ++i) responses[i] = static_cast<float>(i);
  // The merge works in place, so the sums need a copy of the values from before.
  const std::vector<float> before = responses;
  mergeAuralizationParts(responses.data(), n);
  for (int input = 0; input < 2; ++input) {
    for (int ear = 0; ear < 2; ++ear) {
      const size_t one = auralizationSlot(input, 0, ear) * n;
      const size_t two = auralizationSlot(input, 1, ear) * n;
      for (size_t i = 0; i < n; ++i) {
        EXPECT_EQ(responses[one + i], before[one + i] + before[two + i]);
        EXPECT_EQ(responses[two + i], 0.0f);
      }
    }
  }
  // [input][part][ear]: the right input's part 2, right ear is the last.
  EXPECT_EQ(auralizationSlot(1, 1, 1), 7);
  // The slot is 4 * input + 2 * part + ear, which makes 2 here and 4 + 2 + 1 = 7 above.
  EXPECT_EQ(auralizationSlot(0, 1, 0), 2);
}

}  // namespace
