/*
 * Checks how speaker formats, output maps and names behave on each model, using plain records and
 * no device. Small helpers build a voq_speaker_format, and voq_speaker_format_validate turns it
 * into a normalised record for a model code. Most naming, room and channel tests take such a
 * normalised record as input, so a fault in normalising shows up there too. The two parameterised
 * suites keep their cases in tables, while the table and projection tests loop over formats and
 * models. The last tests cover physical inputs, format predicates, the sub count and name
 * clean-up, which need no normalising.
 */
#include <gtest/gtest.h>

#include <bitset>
#include <cstdlib>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "voq.h"

namespace {

// Known models, codes between and beyond them, and nonsense.
const int kModelCodes[] = {577,  1089, 2113, 4096, 4161, 0,    -1,   100,
                           1088, 1500, 2112, 3000, 4097, 9999, 65535};

// The count is returned as a signed int so that it compares with the signed numbers read from a
// format name.
int bits(uint32_t mask) { return static_cast<int>(std::bitset<32>(mask).count()); }

// Value initialisation zeroes the fields that have no parameter, fc_map, rl_map and rr_map. Tests
// that leave the maps out depend on this, since normalising then supplies the format's own
// outputs.
voq_speaker_format format(int fmt, int sub = 0, int multiRoom = 0, uint32_t fl = 0, uint32_t fr = 0,
                          uint32_t subMap = 0) {
  voq_speaker_format f{};
  f.speaker_fmt = fmt;
  f.sub = sub;
  f.multi_room = multiRoom;
  f.fl_map = fl;
  f.fr_map = fr;
  f.sub_map = subMap;
  return f;
}

// The same record is passed as source and destination, so this helper also relies on validation
// working in place. The parameter is a copy, which leaves the caller's record untouched.
voq_speaker_format normalised(voq_speaker_format f, int model) {
  voq_speaker_format_validate(&f, &f, model);
  return f;
}

// Besides returning the text, this checks that the reported length equals the written string's
// length, so each name case tests both.
std::string channelName(const voq_speaker_format& f, int model, unsigned output) {
  char text[VOQ_CHANNEL_NAME_SIZE];
  const int length = voq_output_channel_name(text, &f, model, output);
  EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  return text;
}

// A name "N-x + kH + T" counts N ear-level and k height speakers; the top
// speaker sits on the extra slot.
TEST(SpeakerFormatTable, NamesAgreeWithChannelMasks) {
  for (unsigned i = 0; i < VOQ_SPEAKER_FORMATS; ++i) {
    const std::string name = voq_speaker_format_name(i);
    SCOPED_TRACE(name);
    // atoi stops at the first character that is not a digit, so "4-I + 2H" gives 4.
    const int earLevel = std::atoi(name.c_str());
    const size_t plus = name.find(" + ");
    // Skipping the three characters of " + " leaves "2H" for "4-I + 2H", which gives 2. When only
    // " + T" follows, atoi reads no digit and gives 0, so the top speaker is not counted as a
    // height speaker.
    const int height = plus == std::string::npos ? 0 : std::atoi(name.c_str() + plus + 3);
    const bool top = name.size() > 4 && name.compare(name.size() - 4, 4, " + T") == 0;
    voq_speaker_format f = format(static_cast<int>(i));
    uint32_t channels = 0;
    uint32_t extra = 0;
    voq_speaker_format_masks(&f, VOQ_MODEL_VOQ16A, &channels, nullptr, &extra);
    // The extra slot is masked out first, because the top speaker is part of neither number in the
    // name.
    EXPECT_EQ(bits(channels & ~extra), earLevel + height);
    EXPECT_EQ(bits(extra), top ? 1 : 0);
    // The subwoofer is a switch of the record and not part of a format, so its bit must stay out
    // of the channel mask.
    EXPECT_EQ(channels & (1u << VOQ_CH_SUB), 0u);
    // Bits 0 and 1 are the front pair, which every format must have.
    EXPECT_EQ(channels & 3u, 3u);
  }
}

TEST(SpeakerFormatTable, FormatsAllowedPerModel) {
  auto allowed = [](int model) {
    std::vector<std::string> names;
    for (unsigned i = 0; i < VOQ_SPEAKER_FORMATS; ++i)
      if (voq_speaker_format_supported(i, model)) names.push_back(voq_speaker_format_name(i));
    return names;
  };
  // The lists compare order as well as content, so moving an entry of the format table breaks them
  // even if the same formats stay supported.
  EXPECT_EQ(allowed(577), (std::vector<std::string>{"2"}));
  EXPECT_EQ(allowed(1089), (std::vector<std::string>{"2", "2 + 2H", "3", "4-I"}));
  EXPECT_EQ(allowed(2113), (std::vector<std::string>{"2", "2 + 2H", "3", "3 + 2H", "4-I", "4-I + 2H",
                                                     "4-I + 4H", "5-I", "5-I + 2H", "6-I", "7-I"}));
  EXPECT_EQ(allowed(4096).size(), 84u);
  EXPECT_EQ(allowed(4161).size(), 84u);
  EXPECT_TRUE(voq_speaker_format_supported(42, 2113));
  EXPECT_FALSE(voq_speaker_format_supported(43, 2113));
  EXPECT_TRUE(voq_speaker_format_supported(4, 1089));
  // Index 3 is refused on 1089 although index 4 is accepted, so support cannot be reduced to a
  // highest allowed index.
  EXPECT_FALSE(voq_speaker_format_supported(3, 1089));
}

TEST(SpeakerFormatTable, ChannelOutputsPerModel) {
  // Channel n of a 16-output model is output n.
  for (int n = 0; n < 16; ++n) EXPECT_EQ(voq_channels_to_outputs(1u << n, 4161), 1u << n);
  // Setting all 16 channel bits yields every output the model has: two, four or eight low bits.
  EXPECT_EQ(voq_channels_to_outputs(0xFFFF, 577), 0x0003u);
  EXPECT_EQ(voq_channels_to_outputs(0xFFFF, 1089), 0x000Fu);
  EXPECT_EQ(voq_channels_to_outputs(0xFFFF, 2113), 0x00FFu);
  // The channels that share an output on the smaller models.
  EXPECT_EQ(voq_channels_to_outputs((1u << VOQ_CH_FC) | (1u << VOQ_CH_RL) | (1u << VOQ_CH_FLH), 1089), 0x4u);
  EXPECT_EQ(voq_channels_to_outputs((1u << VOQ_CH_RR) | (1u << VOQ_CH_FRH) | (1u << VOQ_CH_SUB), 1089), 0x8u);
  EXPECT_EQ(voq_channels_to_outputs((1u << VOQ_CH_RRH) | (1u << VOQ_CH_SUB), 2113), 0x80u);
  EXPECT_EQ(voq_channels_to_outputs(1u << VOQ_CH_RLH, 2113), 0x4u);
  // A channel without an output on the model adds nothing to the result, and it is not an error.
  EXPECT_EQ(voq_channels_to_outputs((1u << VOQ_CH_FLW) | (1u << VOQ_CH_RLCH), 2113), 0u);
  // Code 4097 lies between two known models, yet the sub still lands on output 15 as on a
  // 16-output model.
  EXPECT_EQ(voq_channels_to_outputs(1u << VOQ_CH_SUB, 4097), 0x8000u);
}

// Normalising is a projection: once normalised, a record stays as it is.
// Random records over every format and model code.
TEST(SpeakerFormatNormalisation, TwiceIsOnce) {
  // A fixed seed makes a failing record repeatable, and the trace prints it with the failure.
  const unsigned seed = 20240611;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  std::uniform_int_distribution<uint32_t> anyMask(0, 0xFFFFFFFFu);
  // The values -1 and 2 are included because the switches must come out as 0 or 1 whatever went
  // in.
  std::uniform_int_distribution<int> small(-1, 2);
  for (int model : kModelCodes) {
    // The loop starts one below the table and ends one past it, so format numbers that are out of
    // range on either side are covered.
    for (int fmt = -1; fmt <= VOQ_SPEAKER_FORMATS; ++fmt) {
      for (int trial = 0; trial < 40; ++trial) {
        voq_speaker_format f{};
        f.speaker_fmt = fmt;
        f.sub = small(random);
        f.multi_room = small(random);
        // Half the maps hold only a few outputs of the model, half anything.
        const uint32_t keep = trial % 2 ? 0xFFFFFFFFu : 0xFFFFu;
        // Combining two random masks with AND leaves each bit set with a chance of one in four.
        // Sparser maps let more outputs survive normalising than plain random ones would.
        for (uint32_t* map : {&f.fl_map, &f.fr_map, &f.fc_map, &f.rl_map, &f.rr_map, &f.sub_map})
          *map = anyMask(random) & anyMask(random) & keep;
        // The record is deliberately left uninitialised, as is the second one. The comparison by
        // bytes below therefore also requires validation to fill the whole destination.
        voq_speaker_format once;
        voq_speaker_format_validate(&once, &f, model);
        voq_speaker_format twice;
        // A return of 0 means that nothing was changed, so the second pass must report no change
        // as well as produce the same bytes.
        EXPECT_EQ(voq_speaker_format_validate(&twice, &once, model), 0)
            << "model " << model << " format " << fmt << " trial " << trial;
        EXPECT_EQ(std::memcmp(&once, &twice, sizeof once), 0);
      }
    }
  }
}

// What every normalised record promises its readers.
TEST(SpeakerFormatNormalisation, ResultHoldsItsPromises) {
  std::mt19937 random(7);
  std::uniform_int_distribution<uint32_t> anyMask(0, 0xFFFF);
  for (int model : {577, 1089, 2113, 4096, 4161}) {
    for (int fmt = 0; fmt < VOQ_SPEAKER_FORMATS; ++fmt) {
      // The two switches run through their four combinations over each four consecutive formats:
      // format 6 has sub 0 and multi-room 1, format 7 has both on.
      voq_speaker_format f =
          format(fmt, fmt % 2, (fmt / 2) % 2, anyMask(random), anyMask(random), anyMask(random));
      f.fc_map = anyMask(random);
      f = normalised(f, model);
      SCOPED_TRACE(std::to_string(model) + " " + std::to_string(fmt));
      EXPECT_TRUE(voq_speaker_format_supported(static_cast<unsigned>(f.speaker_fmt), model));
      // The front pair keeps outputs 0 and 1 even when the random maps lack these bits.
      EXPECT_EQ(f.fl_map & 1u, 1u);
      EXPECT_EQ(f.fr_map & 2u, 2u);
      if (!f.sub) {
        EXPECT_EQ(f.sub_map, 0u);
      }
      // Two maps may share an output only in multi-room mode, so the check for disjoint maps
      // applies to the other records alone.
      if (!f.multi_room) {
        const uint32_t maps[] = {f.fl_map, f.fr_map, f.fc_map, f.rl_map, f.rr_map, f.sub_map};
        uint32_t seen = 0;
        for (uint32_t map : maps) {
          // seen collects the outputs of the maps visited so far, so any bit found in it again
          // belongs to two maps.
          EXPECT_EQ(seen & map, 0u);
          seen |= map;
        }
      }
      // Asking for the outputs of all channels gives the model's full set. For 1089 that is
      // 0x000F, so any map bit from output 4 upwards fails.
      const uint32_t modelOutputs = voq_channels_to_outputs(0xFFFF, model);
      EXPECT_EQ((f.fl_map | f.fr_map | f.fc_map | f.rl_map | f.rr_map | f.sub_map) & ~modelOutputs, 0u);
    }
  }
}

TEST(SpeakerFormatNormalisation, AllZeroGivesStereo) {
  for (int model : kModelCodes) {
    voq_speaker_format f{};
    // The result is 1 because the front maps must be filled in, so even a zeroed record counts as
    // changed.
    EXPECT_EQ(voq_speaker_format_validate(&f, &f, model), 1);
    EXPECT_EQ(f.speaker_fmt, 0);
    EXPECT_EQ(f.fl_map, 1u);
    EXPECT_EQ(f.fr_map, 2u);
  }
}

voq_speaker_format withMaps(voq_speaker_format f, uint32_t fc, uint32_t rl, uint32_t rr) {
  f.fc_map = fc;
  f.rl_map = rl;
  f.rr_map = rr;
  return f;
}

// The label becomes part of the GoogleTest name, so it may hold only letters and digits and must
// be unique within the suite.
struct NormaliseCase {
  const char* label;
  int model;
  voq_speaker_format input;
  voq_speaker_format expected;
};

class Normalise : public testing::TestWithParam<NormaliseCase> {};

TEST_P(Normalise, Case) {
  const NormaliseCase& c = GetParam();
  voq_speaker_format result;
  const int changed = voq_speaker_format_validate(&result, &c.input, c.model);
  // The expected return value is not stored in the case but derived: a change must be reported
  // exactly when the input and expected records differ. This works by bytes because the table's
  // records start out zeroed.
  EXPECT_EQ(changed, std::memcmp(&c.input, &c.expected, sizeof result) != 0);
  EXPECT_EQ(result.speaker_fmt, c.expected.speaker_fmt);
  EXPECT_EQ(result.sub, c.expected.sub);
  EXPECT_EQ(result.multi_room, c.expected.multi_room);
  EXPECT_EQ(result.fl_map, c.expected.fl_map);
  EXPECT_EQ(result.fr_map, c.expected.fr_map);
  EXPECT_EQ(result.fc_map, c.expected.fc_map);
  EXPECT_EQ(result.rl_map, c.expected.rl_map);
  EXPECT_EQ(result.rr_map, c.expected.rr_map);
  EXPECT_EQ(result.sub_map, c.expected.sub_map);
}

// Maps are bit sets of outputs. In copiesOnlyOnFreeOutputs, 0x0341 asks for FL on outputs 0, 6, 8
// and 9, and output 6 is dropped, leaving 0x0301. In overlapGoesToFirstMap both maps claim output
// 9, FL keeps it and FR falls from 0x0202 to 0x0002. In switchesToZeroOrOne, 5 becomes 1 but -3
// becomes 0, so a negative switch means off, and switching the sub on fills its empty map with
// output 15.
INSTANTIATE_TEST_SUITE_P(
    Cases, Normalise,
    testing::Values(
        NormaliseCase{"voq02aOnlyStereo", 577, format(13, 1, 1, 0x10, 0x20, 0x8000),
                      format(0, 0, 0, 1, 2, 0)},
        NormaliseCase{"voq04aFourChannelsLeaveNoSub", 1089, withMaps(format(4, 1, 0, 1, 2, 0), 0, 4, 8),
                      withMaps(format(4, 0, 0, 1, 2, 0), 0, 4, 8)},
        NormaliseCase{"voq04aSubOnItsOutput", 1089, withMaps(format(2, 1, 0, 1, 2, 0), 4, 0, 0),
                      withMaps(format(2, 1, 0, 1, 2, 0x8), 4, 0, 0)},
        NormaliseCase{"voq04aTwoSubs", 1089, format(0, 1, 0, 1, 2, 0xC), format(0, 1, 0, 1, 2, 0xC)},
        NormaliseCase{"voq08aSubCopyKept", 2113, withMaps(format(11, 1, 0, 1, 2, 0xA0), 4, 8, 0x10),
                      withMaps(format(11, 1, 0, 1, 2, 0xA0), 4, 8, 0x10)},
        NormaliseCase{"copiesOnlyOnFreeOutputs", 4161, withMaps(format(42, 0, 0, 0x0341, 2, 0), 4, 8, 0x10),
                      withMaps(format(42, 0, 0, 0x0301, 2, 0), 4, 8, 0x10)},
        NormaliseCase{"mapsOfMissingChannelsCleared", 4161, withMaps(format(0, 0, 0, 1, 2, 0), 4, 8, 0x10),
                      format(0, 0, 0, 1, 2, 0)},
        NormaliseCase{"overlapGoesToFirstMap", 4161, format(0, 0, 0, 0x0201, 0x0202, 0),
                      format(0, 0, 0, 0x0201, 0x0002, 0)},
        NormaliseCase{"overlapKeptInMultiRoom", 4161, format(0, 0, 1, 0x0201, 0x0202, 0),
                      format(0, 0, 1, 0x0201, 0x0202, 0)},
        NormaliseCase{"formatBeyondTableIsStereo", 4161, format(84, 0, 0, 1, 2, 0), format(0, 0, 0, 1, 2, 0)},
        NormaliseCase{"unsupportedFormatIsStereo", 2113, format(13, 0, 0, 1, 2, 0), format(0, 0, 0, 1, 2, 0)},
        // A sub output the model does not have cannot keep the subwoofer on.
        NormaliseCase{"subBeyondTheModelOff", 2113, withMaps(format(6, 1, 0, 1, 2, 0x100), 0, 8, 0x10),
                      withMaps(format(6, 0, 0, 1, 2, 0), 0, 8, 0x10)},
        NormaliseCase{"switchesToZeroOrOne", 4161, format(0, 5, -3, 1, 2, 0), format(0, 1, 0, 1, 2, 0x8000)}),
    [](const testing::TestParamInfo<NormaliseCase>& info) { return std::string(info.param.label); });

// The record may be incomplete, because the test normalises it for the model before asking for the
// name of the output.
struct NameCase {
  const char* label;
  int model;
  voq_speaker_format record;
  unsigned output;
  const char* text;
};

class OutputName : public testing::TestWithParam<NameCase> {};

TEST_P(OutputName, Case) {
  const NameCase& c = GetParam();
  // Without this step a record such as format(2, 1) would have empty maps, and there would be no
  // sub output to name.
  const voq_speaker_format f = normalised(c.record, c.model);
  EXPECT_EQ(channelName(f, c.model, c.output), c.text);
}

voq_speaker_format withFc(voq_speaker_format f, uint32_t fc) {
  f.fc_map = fc;
  return f;
}

// With FL map 0x0301, outputs 0, 8 and 9 carry FL, so 8 is "FL 2" and 9 is "FL 3". A sub on the
// model's own sub output stays plain "SUB" beside a copy on 2113, but on 1089 the pair 0xC is
// numbered from 1. In multi-room mode the first room's names carry a number too, and an output
// shared by the front pair joins both names, as in "FL+FR 2".
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputName,
    testing::Values(NameCase{"voq04aSub", 1089, format(2, 1), 3, "SUB"},
                    NameCase{"voq04aFirstOfTwoSubs", 1089, format(0, 1, 0, 1, 2, 0xC), 2, "SUB 1"},
                    NameCase{"voq04aSecondOfTwoSubs", 1089, format(0, 1, 0, 1, 2, 0xC), 3, "SUB 2"},
                    NameCase{"voq04aSharedOutputRear", 1089, format(4), 2, "RL"},
                    NameCase{"voq08aSubOutput", 2113, format(11, 1, 0, 1, 2, 0xA0), 7, "SUB"},
                    NameCase{"voq08aSubCopy", 2113, format(11, 1, 0, 1, 2, 0xA0), 5, "SUB 2"},
                    NameCase{"flCopy2", 4161, format(42, 0, 0, 0x0301), 8, "FL 2"},
                    NameCase{"flCopy3", 4161, format(42, 0, 0, 0x0301), 9, "FL 3"},
                    NameCase{"outsideTheFormat", 4161, format(42, 0, 0, 0x0301), 7, "UNUSED"},
                    NameCase{"subCopy16", 4161, format(0, 1, 0, 1, 2, 0x8100), 8, "SUB 2"},
                    NameCase{"fcCopy", 4161, withFc(format(2), 0x0804), 11, "FC 2"},
                    NameCase{"top", 4161, format(7), 6, "TOP"},
                    NameCase{"topMultiRoom", 4161, format(7, 0, 1), 6, "TOP 1"},
                    NameCase{"channelMultiRoom", 4161, format(7, 0, 1), 3, "RL 1"},
                    NameCase{"rearCentre", 4161, format(18), 5, "RC"},
                    NameCase{"rearCentreHeight", 4161, format(40), 6, "RCH"},
                    NameCase{"wideHeightLeft", 4161, format(52), 13, "FLWH"},
                    NameCase{"wideHeightRight", 4161, format(52), 14, "FRWH"},
                    NameCase{"bothNamesLeft", 4161, format(83), 13, "RLCH/FLWH"},
                    NameCase{"bothNamesRight", 4161, format(83), 14, "RRCH/FRWH"},
                    NameCase{"room2Left", 4161, format(0, 0, 1, 0x11, 0x22), 4, "FL 2"},
                    NameCase{"room2Right", 4161, format(0, 0, 1, 0x11, 0x22), 5, "FR 2"},
                    NameCase{"room2Both", 4161, format(0, 0, 1, 0x0201, 0x0202), 9, "FL+FR 2"},
                    NameCase{"unused", 4161, format(0), 15, "UNUSED"}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.label); });

TEST(OutputNameLimits, OutputAbove15) {
  // The buffer starts non-empty so that the last check proves the failing call clears it.
  char text[VOQ_CHANNEL_NAME_SIZE] = "x";
  const voq_speaker_format f = normalised(format(0), 4161);
  EXPECT_EQ(voq_output_channel_name(text, &f, 4161, 16), -1);
  EXPECT_STREQ(text, "");
}

TEST(SpeakerChannels, ChannelOfOutput) {
  const voq_speaker_format f = normalised(format(13, 1), 4161);
  EXPECT_EQ(voq_speaker_channel_of_output(4, &f, 4161), VOQ_CH_RR);
  EXPECT_EQ(voq_speaker_channel_of_output(15, &f, 4161), VOQ_CH_SUB);
  // Output 7 carries no channel of this format, which gives -1 even though the output exists on
  // the model.
  EXPECT_EQ(voq_speaker_channel_of_output(7, &f, 4161), -1);
  // On VOQ04A output 2 carries FC, RL and FLH: the lowest of the format wins.
  const voq_speaker_format rear = normalised(format(4), 1089);
  EXPECT_EQ(voq_speaker_channel_of_output(2, &rear, 1089), VOQ_CH_RL);
}

TEST(SpeakerRooms, OneRoomWithoutMultiRoom) {
  const voq_speaker_format f = normalised(format(2, 0, 0, 0x0101), 4161);
  voq_rooms rooms;
  voq_room_outputs(&rooms, &f, 4161);
  EXPECT_EQ(rooms.count, 1);
  // FL on outputs 0 and 8, FR on 1 and FC on 2 add up to 0x0107, so copies stay in the single
  // room.
  EXPECT_EQ(rooms.outputs[0], 0x0107u);
  EXPECT_EQ(rooms.outputs[1], 0u);
}

TEST(SpeakerRooms, EachFlCopyOpensARoom) {
  voq_rooms rooms;
  const voq_speaker_format two = normalised(format(0, 0, 1, 0x11, 0x22), 4161);
  voq_room_outputs(&rooms, &two, 4161);
  EXPECT_EQ(rooms.count, 2);
  // The FL map 0x11 and FR map 0x22 pair up by position: outputs 0 and 1 form the first room, 4
  // and 5 the second.
  EXPECT_EQ(rooms.outputs[0], 0x03u);
  EXPECT_EQ(rooms.outputs[1], 0x30u);
  // Five FL outputs (0, 4, 8, 10, 12): four rooms, the fifth one's outputs
  // in none; the sub output belongs to room 1.
  const voq_speaker_format five = normalised(format(0, 1, 1, 0x1511, 0x2222), 4161);
  voq_room_outputs(&rooms, &five, 4161);
  EXPECT_EQ(rooms.count, 4);
  EXPECT_EQ(rooms.outputs[0], 0x8003u);
  EXPECT_EQ(rooms.outputs[1], 0x0030u);
  EXPECT_EQ(rooms.outputs[2], 0x0300u);
  // Output 11 is in neither map, so room 4 holds FL output 10 alone.
  EXPECT_EQ(rooms.outputs[3], 0x0400u);
}

TEST(SpeakerConnectors, LabelsPerModel) {
  char text[VOQ_CONNECTOR_NAME_SIZE];
  // One stereo record serves every model below, because the labels asked for with a last argument
  // of 0 describe the connector and not its present use.
  const voq_speaker_format f = normalised(format(0), 577);
  EXPECT_EQ(voq_output_connector_name(text, &f, 1089, 3, 0), 15);
  EXPECT_STREQ(text, "SUB/RR/FRH/SUB2");
  EXPECT_EQ(voq_output_connector_name(text, &f, 2113, 5, 0), 7);
  EXPECT_STREQ(text, "RLC/FLH");
  EXPECT_EQ(voq_output_connector_name(text, &f, 4096, 13, 0), 9);
  EXPECT_STREQ(text, "RLCH/FLWH");
  EXPECT_EQ(voq_output_connector_name(text, &f, 577, 1, 0), 2);
  EXPECT_STREQ(text, "FR");
  EXPECT_EQ(voq_output_connector_name(text, &f, 577, 2, 0), -1);
  // Code 4097 is refused here, although voq_channels_to_outputs accepts it as a 16-output model.
  EXPECT_EQ(voq_output_connector_name(text, &f, 4097, 0, 0), -1);
  EXPECT_EQ(voq_output_connector_name(text, &f, 4161, 16, 0), -1);
  // Only free connectors are labelled when asked.
  EXPECT_EQ(voq_output_connector_name(text, &f, 4161, 1, 1), 0);
  // A connector in use gives length 0 and an empty text, which callers must tell apart from the -1
  // of an invalid output.
  EXPECT_STREQ(text, "");
  EXPECT_EQ(voq_output_connector_name(text, &f, 4161, 2, 1), 2);
}

// Splitting and then mapping must return the starting number, so the two functions have to change
// together.
TEST(PhysicalInputs, MapAndSplitRoundTrip) {
  for (unsigned physical = 0; physical < VOQ_PHYSICAL_INPUTS; ++physical) {
    int hdmi = -1;
    int mode = -1;
    const int input = voq_physical_input_split(physical, &hdmi, &mode);
    EXPECT_EQ(voq_physical_input_map(static_cast<unsigned>(input), static_cast<unsigned>(mode)),
              static_cast<int>(physical));
    EXPECT_EQ(hdmi, physical >= 8 ? 1 : 0);
    const std::string name = voq_physical_input_name(physical);
    if (hdmi) {
      // HDMI inputs are numbered from 8, so input 8 must be named "HDMI 1". The trailing space
      // keeps a longer number from matching.
      EXPECT_EQ(name.substr(0, 7), "HDMI " + std::to_string(input - 7) + " ");
      const char* modes[] = {"(Auto)", "(Stereo)", "(Auro 6/8)"};
      EXPECT_NE(name.find(modes[mode]), std::string::npos);
    }
  }
  EXPECT_EQ(voq_physical_input_map(9, 2), 13);
  // Values outside the range do not fail: input 12 maps to physical input 8, and physical input 20
  // splits into input 8 with mode 0.
  EXPECT_EQ(voq_physical_input_map(12, 0), 8);
  int hdmi = -1;
  int mode = -1;
  EXPECT_EQ(voq_physical_input_split(20, &hdmi, &mode), 8);
  EXPECT_EQ(hdmi, 1);
  EXPECT_EQ(mode, 0);
  EXPECT_STREQ(voq_physical_input_name(7), "NETWORK");
}

TEST(FormatTests, CentreRearAndSurround) {
  std::set<unsigned> centre = {2, 3};
  for (unsigned i = 11; i <= 17; ++i) centre.insert(i);
  for (unsigned i = 36; i <= 53; ++i) centre.insert(i);
  for (unsigned i = 70; i <= 83; ++i) centre.insert(i);
  std::set<unsigned> rear = {4, 5, 6, 7, 11, 12, 13, 14};
  for (unsigned i = 18; i <= 90; ++i) rear.insert(i);
  // The range runs past the last speaker format, 83. From 84 to 90 only the rear pair is expected,
  // so the three predicates do not end at the same index.
  for (unsigned i = 0; i <= 90; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(voq_format_has_center(i), centre.count(i) ? 1 : 0);
    EXPECT_EQ(voq_format_has_rear_pair(i), rear.count(i) ? 1 : 0);
    EXPECT_EQ(voq_format_has_surround(i), i >= 4 && i <= 83 ? 1 : 0);
  }
}

TEST(SubCount, CountsSubOutputs) {
  // The records are passed without normalising, since the count itself must ignore a filled sub
  // map while the sub is off.
  const voq_speaker_format off = format(0, 0, 0, 1, 2, 0x8100);
  EXPECT_EQ(voq_sub_count(&off), 0);
  // 0x18100 has bits 8, 15 and 16 set, but only the outputs 0 to 15 count, which gives 2.
  const voq_speaker_format two = format(0, 1, 0, 1, 2, 0x18100);
  EXPECT_EQ(voq_sub_count(&two), 2);
}

TEST(SanitizeName, UpperCaseAndLegalCharacters) {
  char text[] = "Living-room #2";
  voq_sanitize_name(text);
  EXPECT_STREQ(text, "LIVING-ROOM  2");
  // Replacement goes byte by byte and keeps the length: the control character and the two bytes of
  // one UTF-8 letter become three spaces.
  char other[] = "a_b\x01\xC3\xA9!&*+-./:?|";
  voq_sanitize_name(other);
  EXPECT_STREQ(other, "A B   !&*+-./:?|");
  // Whatever the clean-up produces must pass voq_check_name, which ties the two alphabets
  // together.
  for (char* name : {text, other}) EXPECT_EQ(voq_check_name(name), 0);
}

}  // namespace
