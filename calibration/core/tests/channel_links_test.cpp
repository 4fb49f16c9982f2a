/*
 * Pins down how an edit on one channel strip spreads to the channels linked with it, and how the
 * link groups are edited. A preset's row holds one group number per channel; 0 or less means
 * unlinked. Gain, delay and polarity edits follow that row into the mixer settings, while a menu
 * built from the row returns an id that regroups it. A click on a channel's name opens that menu
 * or, in the on/off and solo modes, changes which loudspeakers are included.
 */
#include "channel_links.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr int kChannels = 6;

// Main settings with link preset 3 active and its row as given.
MainSettings linkedBy(const std::vector<int32_t>& row, int mode = 3) {
  MainSettings main{};
  // Presets count from 1 in the mode and from 0 in the array, so mode 3 uses row 2. Channels past
  // the given values stay at 0, unlinked.
  main.spk_auto_link_on = mode;
  for (size_t i = 0; i < row.size(); ++i) main.spk_auto_link[2][i] = row[i];
  return main;
}

std::vector<int32_t> rowOf(const MainSettings& main, int preset = 2) {
  return std::vector<int32_t>(main.spk_auto_link[preset], main.spk_auto_link[preset] + kChannels);
}

struct GainCase {
  const char* label;
  int mode;
  float before[3];  // channels 0 (edited), 1 and 2 (linked with 0 in row 1, 1, 0)
  float slider;
  float after[3];
};

TEST(ChannelLinks, GainEditsReachTheLinkedChannels) {
  // Linked channels move by the change of the edited one: 1 to 3.5 is +2.5 dB, so -4 becomes -1.5.
  // A muted channel, stored as -120, counts as -20.1 when edited, so going to -10 is +10.1 and 3
  // becomes 13.1. The group is muted when the edited slider reaches its left end; a member merely
  // pushed down by the difference stops at -20.1.
  const GainCase cases[] = {
      {"the left end mutes the whole group", 3, {0, 5, 2}, -20.1f, {-120, -120, 2}},
      {"moving up gives a muted member the value", 3, {-120, -120, 2}, -10.0f, {-10, -10, 2}},
      {"an unmuted member moves from the mute position, not from -120",
       3,
       {-120, 3, 2},
       -10.0f,
       {-10, 13.1f, 2}},
      {"same change in dB", 3, {1, -4, 2}, 3.5f, {3.5f, -1.5f, 2}},
      {"held to +20", 3, {0, 19, 2}, 3.0f, {3, 20, 2}},
      {"held to the mute position, not muted", 3, {0, -19, 2}, -5.0f, {-5, -20.1f, 2}},
      {"not linked", 0, {0, 5, 2}, -20.1f, {-120, 5, 2}},
      {"on/off mode acts alone", 11, {0, 5, 2}, 4.0f, {4, 5, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const MainSettings main = linkedBy({1, 1, 0}, c.mode);
    DspParams dsp{};
    for (int i = 0; i < 3; ++i) dsp.gain_trim[i] = c.before[i];
    applyStripGain(dsp, main, kChannels, 0, c.slider);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(dsp.gain_trim[i], c.after[i], 1e-4) << i;
  }
}

TEST(ChannelLinks, DelayCurveFollowsThePowerOfThreeAndAHalf) {
  struct Case {
    float anchor, raw;
  } cases[] = {{0, 25}, {0, -25}, {10, 30}, {10, -40}, {-50, 0}, {50, 50}, {50, 0}, {20, 50}, {-3, -50}};
  for (const auto& c : cases) {
    const double a = c.anchor, v = c.raw;
    const double span = v < a ? a + 50.0 : 50.0 - a;
    // Anchor 50 with raw 50 leaves no span, and the division below would be 0 / 0.
    const double expected = span == 0 ? a
                                      : (v < a ? a - span * std::pow((a - v) / span, 3.5)
                                               : a + span * std::pow((v - a) / span, 3.5));
    EXPECT_NEAR(curvedDelayMs(c.anchor, c.raw), expected, 1e-4) << c.anchor << " -> " << c.raw;
  }
  EXPECT_NEAR(curvedDelayMs(0.0f, 25.0f), 50.0 * std::pow(0.5, 3.5), 1e-5);
  EXPECT_EQ(curvedDelayMs(10.0f, 10.0f), 10.0f);
  EXPECT_EQ(curvedDelayMs(50.0f, 20.0f), 50.0f - 100.0f * std::pow(0.3f, 3.5f));
}

TEST(ChannelLinks, DelayGestureKeepsTheCurveOnlyForADrag) {
  DelayGesture drag;
  float stored = 0.0f;
  // Each result is fed back as the stored delay, as in a drag. The anchor remains the 0 ms of the
  // first call, so the last result depends on raw 25 alone: 50 * 0.5^3.5, about 4.42.
  for (float raw : {5.0f, 15.0f, 25.0f}) stored = drag.valueChanged(stored, raw);
  EXPECT_NEAR(stored, 50.0 * std::pow(0.5, 3.5), 1e-5) << "anchored at the first step's delay";
  EXPECT_EQ(drag.changeCount(), 3);
  EXPECT_EQ(drag.ended(4.42f), 4.42f) << "three changes keep the slider's curved value";
  EXPECT_EQ(drag.changeCount(), 0);

  DelayGesture click;
  click.valueChanged(0.0f, 25.0f);
  EXPECT_EQ(click.ended(4.42f), 25.0f) << "one change: the value clicked or typed";
  // Two changes are still no drag, so the last raw value is stored. The gesture object can be used
  // again because ended() cleared its count.
  click.valueChanged(0.0f, 10.0f);
  click.valueChanged(0.3f, 12.0f);
  EXPECT_EQ(click.ended(0.9f), 12.0f);

  DelayGesture press;
  EXPECT_FALSE(press.ended(7.0f).has_value()) << "no change, nothing to store";
}

TEST(ChannelLinks, DelayAndPolarityReachTheGroup) {
  const MainSettings main = linkedBy({4, 0, 4, 4});
  DspParams dsp{};
  dsp.delay_trim[0] = 1.0f;
  dsp.delay_trim[1] = 2.0f;
  dsp.delay_trim[2] = 48.0f;
  dsp.delay_trim[3] = -10.0f;
  // A change of +5 ms: 48 would become 53 and is held to 50, -10 becomes -5, and channel 1, in no
  // group, stays.
  applyStripDelay(dsp, main, kChannels, 0, 6.0f);
  EXPECT_EQ(dsp.delay_trim[0], 6.0f);
  EXPECT_EQ(dsp.delay_trim[1], 2.0f);
  EXPECT_EQ(dsp.delay_trim[2], 50.0f) << "held to +50";
  EXPECT_EQ(dsp.delay_trim[3], -5.0f);

  // Polarities within a group may differ. Linked channels flip instead of taking the edited value,
  // so channel 2 goes from 1 to 0 while channel 3 goes from 0 to 1.
  dsp.polarity[2] = 1;
  applyStripPolarity(dsp, main, kChannels, 0, true);
  EXPECT_EQ(dsp.polarity[0], 1);
  EXPECT_EQ(dsp.polarity[1], 0);
  EXPECT_EQ(dsp.polarity[2], 0) << "flips its own";
  EXPECT_EQ(dsp.polarity[3], 1);
  applyStripPolarity(dsp, main, kChannels, 0, true);
  EXPECT_EQ(dsp.polarity[2], 0) << "no change, no flip";
  EXPECT_EQ(dsp.polarity[3], 1);
}

TEST(ChannelLinks, EditsOutsideTheChannelsChangeNothing) {
  const MainSettings main = linkedBy({1, 1});
  DspParams dsp{};
  const DspParams before = dsp;
  applyStripGain(dsp, main, kChannels, kChannels, 3.0f);
  applyStripDelay(dsp, main, kChannels, -1, 3.0f);
  // Channel 16 lies below the count of 40 given here and must still be refused, so the count alone
  // is not the limit.
  applyStripPolarity(dsp, main, 40, 16, true);
  EXPECT_EQ(std::memcmp(&dsp, &before, sizeof dsp), 0);
}

struct MenuCase {
  std::vector<int32_t> row;
  int channel;
  std::vector<LinkMenuItem> items;
  bool unlinkGroup, unlinkAll, linkUnlinked, linkAll;
};

// The hundreds of an id tell the action and the rest the channel: 200 links it, 300 unlinks it,
// 500 is disabled. A tick marks the clicked channel and its group. Members of other groups are
// disabled, so single items cannot merge groups. The -1 in the last row counts as unlinked.
TEST(ChannelLinks, MenuItemsFollowTheGroups) {
  const MenuCase cases[] = {
      {{1, 1, 2, 2, 0, 0},
       0,
       {{300, true, true},
        {301, true, true},
        {502, false, false},
        {503, false, false},
        {204, true, false},
        {205, true, false}},
       true,
       true,
       true,
       true},
      {{1, 1, 2, 2, 0, 0},
       4,
       {{500, false, false},
        {501, false, false},
        {502, false, false},
        {503, false, false},
        {504, false, true},
        {205, true, false}},
       false,
       true,
       true,
       true},
      {{3, 3, 3, 3, 3, 3},
       2,
       {{300, true, true},
        {301, true, true},
        {302, true, true},
        {303, true, true},
        {304, true, true},
        {305, true, true}},
       true,
       true,
       false,
       false},
      {{0, 0, 0, 0, 0, -1},
       1,
       {{200, true, false},
        {501, false, true},
        {202, true, false},
        {203, true, false},
        {204, true, false},
        {205, true, false}},
       false,
       false,
       true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    const LinkMenu menu = linkMenuFor(c.row.data(), kChannels, c.channel);
    ASSERT_EQ(menu.channels, kChannels);
    for (int i = 0; i < kChannels; ++i) {
      EXPECT_EQ(menu.channel[i].id, c.items[i].id) << i;
      EXPECT_EQ(menu.channel[i].enabled, c.items[i].enabled) << i;
      EXPECT_EQ(menu.channel[i].ticked, c.items[i].ticked) << i;
    }
    EXPECT_EQ(menu.unlinkGroup, c.unlinkGroup);
    EXPECT_EQ(menu.unlinkAll, c.unlinkAll);
    EXPECT_EQ(menu.linkUnlinked, c.linkUnlinked);
    EXPECT_EQ(menu.linkAll, c.linkAll);
  }
}

struct ChoiceCase {
  const char* label;
  int channel, id;
  std::vector<int32_t> after;  // from 1, 1, 2, 2, 0, 0
};

// An id that is disabled or not in the menu leaves the row as it is. Taking channel 1 out of group
// 1 leaves channel 0 by itself, and a group of one goes back to 0. A new group takes 3 here, as 1
// and 2 are in use.
TEST(ChannelLinks, MenuChoicesRegroupAndDissolveSingles) {
  const ChoiceCase cases[] = {
      {"a new group takes the smallest unused number", 4, 205, {1, 1, 2, 2, 3, 3}},
      {"join the clicked channel's group", 0, 204, {1, 1, 2, 2, 1, 0}},
      {"a partner leaves: the last member is dissolved", 0, 301, {0, 0, 2, 2, 0, 0}},
      {"the channel leaves", 3, 303, {1, 1, 0, 0, 0, 0}},
      {"unlink group", 2, 400, {1, 1, 0, 0, 0, 0}},
      {"unlink all", 5, 410, {0, 0, 0, 0, 0, 0}},
      {"link the unlinked into the group", 1, 420, {1, 1, 2, 2, 1, 1}},
      {"link the unlinked into a new group", 5, 420, {1, 1, 2, 2, 3, 3}},
      {"link all", 4, 430, {1, 1, 1, 1, 1, 1}},
      {"cancel", 0, 500, {1, 1, 2, 2, 0, 0}},
      {"dismissed", 0, 0, {1, 1, 2, 2, 0, 0}},
      {"disabled: another group", 0, 502, {1, 1, 2, 2, 0, 0}},
      {"disabled: unlink group of an unlinked channel", 4, 400, {1, 1, 2, 2, 0, 0}},
      {"not an item", 0, 215, {1, 1, 2, 2, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::vector<int32_t> row = {1, 1, 2, 2, 0, 0};
    performLinkMenuChoice(row.data(), kChannels, c.channel, c.id);
    EXPECT_EQ(row, c.after);
  }
}

TEST(ChannelLinks, NameClicksByLinkMode) {
  MainSettings main = linkedBy({1, 0, 2, 2, 0, 0});
  main.spk_include = 0b101;
  int asked = 0;
  LinkMenu shown{};
  const auto choose = [&](const LinkMenu& menu) {
    ++asked;
    shown = menu;
    return 201;
  };
  ASSERT_TRUE(applyNameClick(main, kChannels, 0, choose));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(shown.channel[0].id, 500) << "the single member was dissolved before the menu";
  EXPECT_EQ(rowOf(main), (std::vector<int32_t>{1, 1, 2, 2, 0, 0})) << "a new group: 1 is free again";

  main.spk_auto_link_on = LINK_MODE_ON_OFF;
  // On/off flips the bit of the clicked channel, 0b101 to 0b111 and then to 0b110. Solo replaces
  // the whole mask by that one bit.
  ASSERT_TRUE(applyNameClick(main, kChannels, 1, choose));
  EXPECT_EQ(main.spk_include, 0b111u);
  ASSERT_TRUE(applyNameClick(main, kChannels, 0, choose));
  EXPECT_EQ(main.spk_include, 0b110u);
  main.spk_auto_link_on = LINK_MODE_SOLO;
  ASSERT_TRUE(applyNameClick(main, kChannels, 4, choose));
  EXPECT_EQ(main.spk_include, 0b10000u);
  EXPECT_EQ(asked, 1) << "on/off and solo show no menu";

  for (int mode : {0, -1, 13}) {
    main.spk_auto_link_on = mode;
    const MainSettings before = main;
    EXPECT_FALSE(applyNameClick(main, kChannels, 2, choose)) << mode;
    EXPECT_EQ(std::memcmp(&main, &before, sizeof main), 0);
  }
  EXPECT_EQ(asked, 1);
}

TEST(ChannelLinks, LabelColours) {
  // Group 17 has the colour of group 1, and a negative number is white like 0.
  MainSettings main = linkedBy({0, 1, 13, 17, -2, 15});
  const uint32_t expected[] = {0xffffffff, 0xffff0000, 0xffffa500, 0xffff0000, 0xffffffff, 0xffdda0dd};
  for (int i = 0; i < kChannels; ++i) EXPECT_EQ(stripLabelColour(main, i), expected[i]) << i;

  // Without an active preset the link row is ignored and the mask decides: channel 1 is white
  // although the row puts it in group 1.
  main.spk_include = 0b1001;
  for (int mode : {0, 11, 12}) {
    main.spk_auto_link_on = mode;
    EXPECT_EQ(stripLabelColour(main, 0), 0xffadd8e6u);
    EXPECT_EQ(stripLabelColour(main, 1), 0xffffffffu);
    EXPECT_EQ(stripLabelColour(main, 3), 0xffadd8e6u);
  }
}

TEST(ChannelLinks, CopiedChannelsAreInACopyGroupButNoSource) {
  MeasurementSettings m{};
  m.ch_cp[0] = 0b0111;  // channel 0 copied to 1 and 2
  m.ch_cp_src[0] = 0;
  m.ch_cp[1] = 0b11000;  // channel 3 copied to 4
  m.ch_cp_src[1] = 3;
  // The unused groups get -1, since 0 would name channel 0 as their source.
  for (int k = 2; k < PROJECT_CHANNEL_COPIES; ++k) m.ch_cp_src[k] = -1;
  const bool expected[] = {false, true, true, false, true, false};
  for (int i = 0; i < kChannels; ++i) EXPECT_EQ(isCopiedChannel(m, i), expected[i]) << i;
}

}  // namespace
