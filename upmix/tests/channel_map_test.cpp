/*
 * Checks how a pair of loudspeaker layouts turns into routing: which system channels go straight
 * to which loudspeakers, at what gain, and which positions carry room signals. A small wrapper
 * takes two layout numbers, looks up their rows in the format tables, has the map built at 48 kHz
 * and translates internal positions back to loudspeaker codes. The tests check the tables first,
 * then sweep the layout pairs for consistency, then compare single pairs with gains worked by
 * hand. They share no state, since each test builds its own maps.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "channel_map_internal.h"

namespace {

// Three numberings meet here: loudspeaker codes, positions inside the map, and caller channels,
// which are also the columns of a format row. The output layout number is kept so that pathsOf can
// turn a column back into a code.
struct Map {
  int output;
  M2nEngineParams params{};
  M2nChannelMap map{};
  Map(int input, int output_) : output(output_) {
    m2n_setup_channel_map(kM2nInputChannels[input], kM2nInputFormats[input], kM2nOutputChannels[output],
                          kM2nOutputFormats[output], 48000.0f, &params, &map);
  }
  int position(int code) const { return map.position_of_code[code]; }
  // Direct paths of the system channel carrying code: target code -> gain.
  std::map<int, float> pathsOf(int code) const {
    std::map<int, float> targets;
    // The path list ends at the first negative source, so a negative channel number here would
    // match nothing and give an empty result.
    const int channel = m2n_system_channel_of(&map, code);
    for (const M2nDirectPath* d = map.direct; d->source >= 0; ++d) {
      if (d->source != channel) continue;
      // A path names a position, not a caller channel, and the two can differ: on the 4.0 output,
      // position 2 is channel 4. If two paths led to one loudspeaker, the later gain would replace
      // the earlier one.
      const int row = map.position_channel[d->position];
      targets[kM2nOutputFormats[output][row]] = d->gain;
    }
    return targets;
  }
};

Map build(int input, int output) { return Map(input, output); }

}  // namespace

TEST(Layouts, BlockSizeIsTenMillisecondsRoundedUpToAPowerOfTwo) {
  EXPECT_EQ(m2n_block_size(44100.0f), 512);  // 441 samples
  EXPECT_EQ(m2n_block_size(48000.0f), 512);
  // 10 ms is 960 samples here, and the next power of two is 1024. A rate of zero must give 0
  // rather than the smallest power, 1.
  EXPECT_EQ(m2n_block_size(96000.0f), 1024);
  EXPECT_EQ(m2n_block_size(0.0f), 0);
}

TEST(Layouts, ChannelCountsAreTheRowLengths) {
  for (int layout = 0; layout < M2N_LAYOUT_COUNT; ++layout) {
    int inputs = 0, outputs = 0;
    for (int i = 0; i < M2N_LAYOUT_MAX_CHANNELS; ++i) {
      // The last used entry sets the length, so a gap inside a row still counts as a channel.
      if (kM2nInputFormats[layout][i] >= 0) inputs = i + 1;
      if (kM2nOutputFormats[layout][i] >= 0) outputs = i + 1;
    }
    EXPECT_EQ(kM2nInputChannels[layout], inputs) << "layout " << layout;
    EXPECT_EQ(kM2nOutputChannels[layout], outputs) << "layout " << layout;
  }
}

// Every pair of layouts maps: each output loudspeaker has its own caller
// channel, every input loudspeaker other than the front pair reaches the
// output, and the room-signal list fits the generator.
TEST(ChannelMap, EveryLayoutPairMapsConsistently) {
  for (int in = 0; in < M2N_LAYOUT_COUNT; ++in) {
    for (int out = 0; out < M2N_LAYOUT_COUNT; ++out) {
      SCOPED_TRACE("layouts " + std::to_string(in) + " -> " + std::to_string(out));
      const Map m = build(in, out);
      const M2nChannelMap& map = m.map;
      EXPECT_EQ(map.input_channels, kM2nInputChannels[in]);
      EXPECT_EQ(map.output_channels, kM2nOutputChannels[out]);
      EXPECT_EQ(map.system_inputs, kM2nInputChannels[in]);
      std::set<int> channels;
      for (int k = 0; k < map.positions; ++k) {
        const int row = map.position_channel[k];
        EXPECT_GE(kM2nOutputFormats[out][row], 0);
        channels.insert(row);
      }
      // Two positions on one caller channel would collapse into a single set entry and make the
      // set smaller than the position count.
      EXPECT_EQ(static_cast<int>(channels.size()), map.positions);
      std::set<int> reached;
      for (const M2nDirectPath* d = map.direct; d->source >= 0; ++d) {
        EXPECT_LT(d->position, map.positions);
        // A path with zero gain carries no signal, so it does not count as reaching the output.
        if (d->gain > 0.0f) reached.insert(d->source);
      }
      for (int c = 0; c < map.system_inputs; ++c) {
        const int code = map.system_code[c];
        EXPECT_EQ(kM2nInputFormats[in][map.system_source[c]], code);
        // The front pair may have no direct path at all, as in stereo to stereo, where the list is
        // empty.
        const bool front = code == M2N_SPK_FRONT_LEFT || code == M2N_SPK_FRONT_RIGHT;
        EXPECT_TRUE(front || reached.count(c)) << "code " << code;
      }
      EXPECT_GE(map.room_signals, 6);
      EXPECT_LE(map.room_signals, 16);
      EXPECT_EQ(map.room_signals % 2, 0);
      EXPECT_EQ(m.params.block, 512);
    }
  }
}

TEST(ChannelMap, StereoToStereoHasNoDirectPathsAndSixFrontRoomSignals) {
  const Map m = build(M2N_LAYOUT_2_0, M2N_LAYOUT_2_0);
  // The end marker is already the first entry, so the direct list is empty.
  EXPECT_EQ(m.map.direct[0].source, -1);
  EXPECT_EQ(m.map.out_center, -1);
  EXPECT_EQ(m.map.feed_a_left, 0);
  EXPECT_EQ(m.map.feed_b_right, 1);
  ASSERT_EQ(m.map.room_signals, 6);
  for (int j = 0; j < 6; ++j) {
    EXPECT_EQ(m.map.room_position[j], j % 2);
    EXPECT_EQ(m.map.room_class[j], 0x41);
  }
}

TEST(ChannelMap, FivePointOneToSevenPointOnePointFour) {
  const Map m = build(M2N_LAYOUT_5_1, M2N_LAYOUT_7_1_4);
  EXPECT_EQ(m.pathsOf(M2N_SPK_CENTER), (std::map<int, float>{{1, 1.0f}}));
  EXPECT_EQ(m.pathsOf(M2N_SPK_LFE), (std::map<int, float>{{3, 1.0f}}));
  // The input has no rear pair: each side surround splits into side and rear.
  EXPECT_EQ(m.pathsOf(M2N_SPK_SIDE_LEFT), (std::map<int, float>{{6, 0.71f}, {8, 0.71f}}));
  EXPECT_EQ(m.pathsOf(M2N_SPK_SIDE_RIGHT), (std::map<int, float>{{7, 0.71f}, {9, 0.71f}}));
  EXPECT_EQ(m.map.feed_a_left, m.position(15));
  EXPECT_EQ(m.map.feed_b_left, m.position(17));
  // Five left-right pairs in the order front, two top pairs, side, rear. Centre (1) and LFE (3)
  // get no room signal, and both members of a pair have the same class.
  const int codes[] = {0, 2, 15, 16, 17, 18, 6, 7, 8, 9};
  const int classes[] = {0x41, 0x41, 0x9, 0x9, 0xC, 0xC, 0x44, 0x44, 0x4, 0x4};
  ASSERT_EQ(m.map.room_signals, 10);
  for (int j = 0; j < 10; ++j) {
    EXPECT_EQ(m.map.room_position[j], m.position(codes[j])) << j;
    EXPECT_EQ(m.map.room_class[j], classes[j]) << j;
  }
}

// Downmix of loudspeakers the output lacks, from the rule table worked by
// hand: {input layout, output layout, input code, {target code: gain}}.
struct DownmixCase {
  // Becomes part of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* label;
  int input, output, code;
  std::map<int, float> targets;
};

class Downmix : public ::testing::TestWithParam<DownmixCase> {};

TEST_P(Downmix, RoutesToTheFirstRuleThatFits) {
  const DownmixCase& c = GetParam();
  const Map m = build(c.input, c.output);
  const std::map<int, float> paths = m.pathsOf(c.code);
  // The loop below looks only at expected targets, so an additional path would go unnoticed
  // without this size check.
  ASSERT_EQ(paths.size(), c.targets.size());
  for (const auto& [target, gain] : c.targets) {
    ASSERT_TRUE(paths.count(target)) << "target " << target;
    EXPECT_NEAR(paths.at(target), gain, 1e-4f) << "target " << target;
  }
}

// The 1e-4 tolerance covers the rounding of this constant but still tells it from the 0.71 of the
// side and rear split, which lies 0.002 higher.
constexpr float kMinus3 = 0.70795f;  // 10^(-3/20)

// Several cases send the same kind of loudspeaker to a richer and a poorer output, which shows the
// fallback: a top middle channel feeds front and side on 7.1, but the front alone on 3.0, which
// has no sides.
INSTANTIATE_TEST_SUITE_P(
    Rules, Downmix,
    ::testing::Values(
        DownmixCase{"centre_to_front_pair", M2N_LAYOUT_3_0, M2N_LAYOUT_2_0, 1, {{0, kMinus3}, {2, kMinus3}}},
        DownmixCase{"lfe_to_lfe", M2N_LAYOUT_5_1, M2N_LAYOUT_7_1, 3, {{3, 1.0f}}},
        DownmixCase{"lfe_to_front_pair", M2N_LAYOUT_5_1, M2N_LAYOUT_3_0, 3, {{0, kMinus3}, {2, kMinus3}}},
        DownmixCase{"top_rear_to_side", M2N_LAYOUT_7_1_4, M2N_LAYOUT_7_1_4, 19, {{6, kMinus3}}},
        DownmixCase{"top_rear_to_front_without_sides", M2N_LAYOUT_5_1_4, M2N_LAYOUT_3_0, 20, {{2, kMinus3}}},
        DownmixCase{"side_to_front", M2N_LAYOUT_5_1, M2N_LAYOUT_3_0, 7, {{2, kMinus3}}},
        DownmixCase{"rear_to_side_at_0_dB", M2N_LAYOUT_7_1, M2N_LAYOUT_5_1, 8, {{6, 1.0f}}},
        DownmixCase{"rear_to_front", M2N_LAYOUT_7_1, M2N_LAYOUT_2_0, 9, {{2, kMinus3}}},
        DownmixCase{"top_front_to_front", M2N_LAYOUT_5_1_2, M2N_LAYOUT_5_1, 15, {{0, kMinus3}}},
        DownmixCase{"top_middle_to_front_and_side",
                    M2N_LAYOUT_7_1_6,
                    M2N_LAYOUT_7_1,
                    18,
                    {{2, kMinus3}, {7, kMinus3}}},
        DownmixCase{"top_middle_to_front_only", M2N_LAYOUT_9_1_6, M2N_LAYOUT_3_0, 17, {{0, kMinus3}}},
        DownmixCase{
            "wide_to_front_and_side", M2N_LAYOUT_9_1, M2N_LAYOUT_7_1, 4, {{0, kMinus3}, {6, kMinus3}}},
        DownmixCase{"wide_to_front_only", M2N_LAYOUT_9_1, M2N_LAYOUT_2_0, 5, {{2, kMinus3}}},
        DownmixCase{"side_split_with_rear", M2N_LAYOUT_4_0, M2N_LAYOUT_7_1, 6, {{6, 0.71f}, {8, 0.71f}}}),
    [](const ::testing::TestParamInfo<DownmixCase>& info) { return std::string(info.param.label); });

TEST(ChannelMap, TopInputsSwitchOffTheMatchingAllpassFeeds) {
  // The two bits go separately: four top inputs clear both, two clear 0x08 and leave 0x10, and a
  // layout without tops keeps both.
  EXPECT_EQ(build(M2N_LAYOUT_5_1_4, M2N_LAYOUT_2_0).params.flags & 0x18, 0);
  EXPECT_EQ(build(M2N_LAYOUT_5_1_2, M2N_LAYOUT_2_0).params.flags & 0x18, 0x10);
  EXPECT_EQ(build(M2N_LAYOUT_7_1, M2N_LAYOUT_2_0).params.flags & 0x18, 0x18);
}

TEST(ChannelMap, FourPointZeroOutputLeavesTheCentrePositionsEmpty) {
  const Map m = build(M2N_LAYOUT_2_0, M2N_LAYOUT_4_0);
  EXPECT_EQ(m.map.output_channels, 6);
  // Six caller channels but four positions: channels 2 and 3 belong to no position, so position
  // numbers and channel numbers part from position 2 on.
  EXPECT_EQ(m.map.positions, 4);
  const int expected[] = {0, 1, 4, 5};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(m.map.position_channel[k], expected[k]);
}
