// The speaker-format table, the channel-to-output tables of the models and
// the normalisation of a loudspeaker format for a model.

#include <cstring>
#include <initializer_list>

#include "speakers_internal.h"
#include "voq_speakers.h"

namespace {

// Turns a format index into a channel mask and a channel mask into the outputs of a model, both by
// constant tables. voq_speaker_format_outputs joins those results with the copy maps and the sub
// switch, and the validation, the output lookup and the room split build on it through
// voq_speaker_format_masks. Validation fits a setup to a model: it settles the format and
// switches, works out which outputs remain free, and then trims the copy maps to them. The tables
// are the one thing the functions share, so no call order is needed beyond validating a setup
// before relying on its maps.
constexpr int kNoChannel = -1;

// The top speaker borrows a channel slot that `channels` leaves clear, so the two can be told
// apart. In row 7 the mask 0x1E1B lacks bit 6 (RRC); adding the top gives 0x1E5B.
struct FormatRow {
  const char* name;
  uint16_t channels;
  int extraChannel;  // the slot that carries the top speaker, or kNoChannel
  int row13and14;    // name row of channels 13 and 14
  int row5and6;      // name row of channels 5 and 6
};

// The row position is the format number exchanged with the box and used in the cases of
// voq_speaker_format_supported, so rows must not move. Mask bits follow the channel columns of
// kChannelOutputs: 0x0607 in row 3 is bits 0, 1, 2, 9 and 10, which are FL, FR, FC, FLH and FRH.
constexpr FormatRow kFormats[VOQ_SPEAKER_FORMATS] = {
    {"2", 0x0003, kNoChannel, 0, 0},                // 0
    {"2 + 2H", 0x0603, kNoChannel, 0, 0},           // 1
    {"3", 0x0007, kNoChannel, 0, 0},                // 2
    {"3 + 2H", 0x0607, kNoChannel, 0, 0},           // 3
    {"4-I", 0x001B, kNoChannel, 0, 0},              // 4
    {"4-I + 2H", 0x061B, kNoChannel, 0, 0},         // 5
    {"4-I + 4H", 0x1E1B, kNoChannel, 0, 0},         // 6
    {"4-I + 4H + T", 0x1E1B, VOQ_CH_RRC, 0, 0},     // 7
    {"4-II", 0x0183, kNoChannel, 0, 0},             // 8
    {"4-II + 2H", 0x0783, kNoChannel, 0, 0},        // 9
    {"4-II + 4H", 0x6783, kNoChannel, 1, 0},        // 10
    {"5-I", 0x001F, kNoChannel, 0, 0},              // 11
    {"5-I + 2H", 0x061F, kNoChannel, 0, 0},         // 12
    {"5-I + 4H", 0x1E1F, kNoChannel, 0, 0},         // 13
    {"5-I + 4H + T", 0x1E1F, VOQ_CH_RRC, 0, 0},     // 14
    {"5-II", 0x0187, kNoChannel, 0, 0},             // 15
    {"5-II + 2H", 0x0787, kNoChannel, 0, 0},        // 16
    {"5-II + 4H", 0x6787, kNoChannel, 1, 0},        // 17
    {"5-III", 0x003B, kNoChannel, 0, 1},            // 18
    {"5-III + 2H", 0x063B, kNoChannel, 0, 1},       // 19
    {"5-III + 4H", 0x1E3B, kNoChannel, 0, 1},       // 20
    {"5-III + 4H + T", 0x1E3B, VOQ_CH_RLCH, 0, 1},  // 21
    {"5-III + 5H", 0x1E7B, kNoChannel, 0, 1},       // 22
    {"5-III + 5H + T", 0x1E7B, VOQ_CH_RLCH, 0, 1},  // 23
    {"6-I", 0x007B, kNoChannel, 0, 0},              // 24
    {"6-I + 2H", 0x067B, kNoChannel, 0, 0},         // 25
    {"6-I + 4H", 0x1E7B, kNoChannel, 0, 0},         // 26
    {"6-I + 4H + T", 0x1E7B, VOQ_CH_FC, 0, 0},      // 27
    {"6-I + 6H", 0x7E7B, kNoChannel, 0, 0},         // 28
    {"6-I + 6H + T", 0x7E7B, VOQ_CH_FC, 0, 0},      // 29
    {"6-II", 0x019B, kNoChannel, 0, 0},             // 30
    {"6-II + 2H", 0x079B, kNoChannel, 0, 0},        // 31
    {"6-II + 4H", 0x1F9B, kNoChannel, 0, 0},        // 32
    {"6-II + 4H + T", 0x1F9B, VOQ_CH_RRC, 0, 0},    // 33
    {"6-II + 6H", 0x7F9B, kNoChannel, 0, 0},        // 34
    {"6-II + 6H + T", 0x7F9B, VOQ_CH_RRC, 0, 0},    // 35
    {"6-III", 0x003F, kNoChannel, 0, 1},            // 36
    {"6-III + 2H", 0x063F, kNoChannel, 0, 1},       // 37
    {"6-III + 4H", 0x1E3F, kNoChannel, 0, 1},       // 38
    {"6-III + 4H + T", 0x1E3F, VOQ_CH_RLCH, 0, 1},  // 39
    {"6-III + 5H", 0x1E7F, kNoChannel, 0, 1},       // 40
    {"6-III + 5H + T", 0x1E7F, VOQ_CH_RLCH, 0, 1},  // 41
    {"7-I", 0x007F, kNoChannel, 0, 0},              // 42
    {"7-I + 2H", 0x067F, kNoChannel, 0, 0},         // 43
    {"7-I + 4H", 0x1E7F, kNoChannel, 0, 0},         // 44
    {"7-I + 4H + T", 0x1E7F, VOQ_CH_FLW, 0, 0},     // 45
    {"7-I + 6H", 0x7E7F, kNoChannel, 0, 0},         // 46
    {"7-I + 6H + T", 0x7E7F, VOQ_CH_FLW, 0, 0},     // 47
    {"7-II", 0x019F, kNoChannel, 0, 0},             // 48
    {"7-II + 2H", 0x079F, kNoChannel, 0, 0},        // 49
    {"7-II + 4H", 0x1F9F, kNoChannel, 0, 0},        // 50
    {"7-II + 4H + T", 0x1F9F, VOQ_CH_RRC, 0, 0},    // 51
    {"7-II + 6H", 0x7F9F, kNoChannel, 1, 0},        // 52
    {"7-II + 6H + T", 0x7F9F, VOQ_CH_RRC, 1, 0},    // 53
    {"7-III", 0x01BB, kNoChannel, 0, 1},            // 54
    {"7-III + 2H", 0x07BB, kNoChannel, 0, 1},       // 55
    {"7-III + 4H", 0x1FBB, kNoChannel, 0, 1},       // 56
    {"7-III + 4H + T", 0x1FBB, VOQ_CH_FC, 0, 1},    // 57
    {"7-III + 5H", 0x1FFB, kNoChannel, 0, 1},       // 58
    {"7-III + 5H + T", 0x1FFB, VOQ_CH_FC, 0, 1},    // 59
    {"7-III + 6H", 0x7FBB, kNoChannel, 1, 1},       // 60
    {"7-III + 6H + T", 0x7FBB, VOQ_CH_FC, 1, 1},    // 61
    {"7-III + 7H", 0x7FFB, kNoChannel, 1, 1},       // 62
    {"7-III + 7H + T", 0x7FFB, VOQ_CH_FC, 1, 1},    // 63
    {"8-I", 0x01FB, kNoChannel, 0, 0},              // 64
    {"8-I + 2H", 0x07FB, kNoChannel, 0, 0},         // 65
    {"8-I + 4H", 0x1FFB, kNoChannel, 0, 0},         // 66
    {"8-I + 4H + T", 0x1FFB, VOQ_CH_FC, 0, 0},      // 67
    {"8-I + 6H", 0x7FFB, kNoChannel, 2, 0},         // 68
    {"8-I + 6H + T", 0x7FFB, VOQ_CH_FC, 2, 0},      // 69
    {"8-II", 0x01BF, kNoChannel, 0, 1},             // 70
    {"8-II + 2H", 0x07BF, kNoChannel, 0, 1},        // 71
    {"8-II + 4H", 0x1FBF, kNoChannel, 0, 1},        // 72
    {"8-II + 4H + T", 0x1FBF, VOQ_CH_RRC, 0, 1},    // 73
    {"8-II + 5H", 0x1FFF, kNoChannel, 0, 1},        // 74
    {"8-II + 5H + T", 0x1FFF, VOQ_CH_RLCH, 0, 1},   // 75
    {"8-II + 6H", 0x7FBF, kNoChannel, 1, 1},        // 76
    {"8-II + 6H + T", 0x7FBF, VOQ_CH_RRC, 1, 1},    // 77
    {"8-II + 7H", 0x7FFF, kNoChannel, 1, 1},        // 78
    {"9", 0x01FF, kNoChannel, 0, 0},                // 79
    {"9 + 2H", 0x07FF, kNoChannel, 0, 0},           // 80
    {"9 + 4H", 0x1FFF, kNoChannel, 0, 0},           // 81
    {"9 + 4H + T", 0x1FFF, VOQ_CH_RLCH, 0, 0},      // 82
    {"9 + 6H", 0x7FFF, kNoChannel, 2, 0},           // 83
};

// Output of each channel per model column; -1 where the model has none.
constexpr int8_t kChannelOutputs[4][VOQ_CHANNELS] = {
    // FL FR  FC  RL  RR RLC RRC FLW FRW FLH FRH RLH RRH RLCH RRCH SUB
    {0, 1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1},  // VOQ02A
    {0, 1, 2, 2, 3, -1, -1, -1, -1, 2, 3, -1, -1, -1, -1, 3},        // VOQ04A
    {0, 1, 2, 3, 4, 5, 6, -1, -1, 5, 6, 2, 7, -1, -1, 7},            // VOQ08A
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},          // 16 outputs
};

// The 16-output column, where output and channel number are equal, also serves unrecognised codes.
// modelOutputMask grants those just outputs 0 and 1, so callers that need real outputs combine
// both.
const int8_t* channelOutputsOf(int model_code) {
  switch (model_code) {
    case VOQ_MODEL_VOQ02A:
      return kChannelOutputs[0];
    case VOQ_MODEL_VOQ04A:
      return kChannelOutputs[1];
    case VOQ_MODEL_VOQ08A:
      return kChannelOutputs[2];
    default:
      return kChannelOutputs[3];
  }
}

const FormatRow* rowOf(int format) {
  return format >= 0 && format < VOQ_SPEAKER_FORMATS ? &kFormats[format] : nullptr;
}

using voq::bit;

// kNoChannel is -1, and shifting by a negative count is undefined, so it has to be caught before
// bit().
uint32_t extraMaskOf(const FormatRow& row) {
  return row.extraChannel == kNoChannel ? 0 : bit(row.extraChannel);
}

}  // namespace

namespace voq {

uint32_t modelOutputMask(int model_code) {
  switch (model_code) {
    case VOQ_MODEL_VOQ04A:
      return 0x000F;
    case VOQ_MODEL_VOQ08A:
      return 0x00FF;
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      return 0xFFFF;
    default:
      return 0x0003;
  }
}

int channelOutput(int model_code, int channel) {
  return channel >= 0 && channel < VOQ_CHANNELS ? channelOutputsOf(model_code)[channel] : -1;
}

// The sign test keeps -1 out of the shift. VOQ08A has SUB on output 7 and yields 0x80; VOQ04A has
// it on output 3 and yields 0x08.
uint32_t subOutputMask(int model_code) {
  const int output = channelOutput(model_code, VOQ_CH_SUB);
  return output < 0 ? 0 : bit(output);
}

uint32_t formatChannels(unsigned format) {
  return format < VOQ_SPEAKER_FORMATS ? kFormats[format].channels : 0;
}

int bitCount(uint32_t mask) { return __builtin_popcount(mask); }

}  // namespace voq

extern "C" {

// The smaller formats are graded by comparing model codes as numbers, so a new code must fit that
// ordering. The index is not range-checked: one past the table lands in the default case, which is
// why validation clamps it first.
int voq_speaker_format_supported(unsigned format, int model_code) {
  switch (format) {
    case 0:
      return 1;
    case 1:
    case 2:
    case 4:
      return model_code > 1088;
    case 3:
    case 5:
    case 6:
    case 11:
    case 12:
    case 24:
    case 42:
      return model_code > 2112;
    default:
      return model_code == VOQ_MODEL_ZUMATIC || model_code == VOQ_MODEL_VOQ16A;
  }
}

// Channels without an output on the model drop out, and channels that share one merge. On VOQ04A,
// FC and RL both map to output 2, so mask 0x000C gives 0x0004. On VOQ08A, 0x0607 gives 0x0067.
uint32_t voq_channels_to_outputs(uint32_t channel_mask, int model_code) {
  const int8_t* outputs = channelOutputsOf(model_code);
  uint32_t result = 0;
  for (int channel = 0; channel < VOQ_CHANNELS; ++channel)
    if ((channel_mask & bit(channel)) && outputs[channel] >= 0) result |= bit(outputs[channel]);
  return result;
}

uint32_t voq_speaker_format_outputs(const voq_speaker_format* format, int model_code, uint32_t* channel_mask,
                                    uint32_t* sub_outputs, uint32_t* extra_mask, int* row_13_14,
                                    int* row_5_6) {
  // An index outside the table gives no channels, no top slot and name rows 0; the copy maps and
  // the sub still count as used.
  const FormatRow* row = rowOf(format->speaker_fmt);
  const uint32_t extra = row ? extraMaskOf(*row) : 0;
  const uint32_t channels = row ? (row->channels | extra) : 0;
  const uint32_t channelOutputs = voq_channels_to_outputs(channels, model_code);
  uint32_t used =
      channelOutputs | format->fl_map | format->fr_map | format->fc_map | format->rl_map | format->rr_map;
  uint32_t subs = 0;
  if (format->sub) {
    // Requested sub outputs yield to the format's channels, but the model's own sub output is
    // added regardless of sub_map. With channels on 0x07, own sub 0x80 and sub_map 0x24, the
    // result is 0xA0.
    const uint32_t s = (format->sub_map & ~channelOutputs) | voq::subOutputMask(model_code);
    used |= s;
    // Below VOQ_MODEL_ZUMATIC a channel can displace the sub from its own output. With channels on
    // 0x0F and s at 0x08 nothing is left, and validation reads the zero as "no room for a
    // subwoofer".
    subs = model_code < VOQ_MODEL_ZUMATIC ? (s & ~channelOutputs) : s;
  }
  if (channel_mask) *channel_mask = channels;
  if (sub_outputs) *sub_outputs = subs;
  if (extra_mask) *extra_mask = extra;
  if (row_13_14) *row_13_14 = row ? row->row13and14 : 0;
  if (row_5_6) *row_5_6 = row ? row->row5and6 : 0;
  return used;
}

uint32_t voq_speaker_format_masks(const voq_speaker_format* format, int model_code, uint32_t* channel_mask,
                                  uint32_t* sub_outputs, uint32_t* extra_mask) {
  return voq_speaker_format_outputs(format, model_code, channel_mask, sub_outputs, extra_mask, nullptr,
                                    nullptr);
}

int voq_speaker_format_validate(voq_speaker_format* destination, const voq_speaker_format* source,
                                int model_code) {
  voq_speaker_format f = *source;
  // Must come before the support check and the direct kFormats lookup further down, neither of
  // which tests the range.
  if (f.speaker_fmt < 0 || f.speaker_fmt >= VOQ_SPEAKER_FORMATS) f.speaker_fmt = 0;
  f.sub = f.sub > 0 ? 1 : 0;
  f.multi_room = f.multi_room > 0 ? 1 : 0;
  // Format 0 is accepted for every model code, so this fallback needs no second check.
  if (!voq_speaker_format_supported(static_cast<unsigned>(f.speaker_fmt), model_code)) f.speaker_fmt = 0;
  // VOQ02A has outputs 0 and 1 alone and no sub output in the table.
  if (model_code == VOQ_MODEL_VOQ02A) f.sub = f.multi_room = 0;
  const uint32_t modelOutputs = voq::modelOutputMask(model_code);
  // Sub outputs the model does not have would keep the subwoofer on for one
  // pass only; a second normalisation would switch it off.
  f.sub_map &= modelOutputs | voq::subOutputMask(model_code);

  uint32_t channels = 0;
  uint32_t subs = 0;
  voq_speaker_format_masks(&f, model_code, &channels, &subs, nullptr);
  // Counting SUB as a channel takes its output out of the free set, so no other map can copy onto
  // it.
  if (subs) channels |= bit(VOQ_CH_SUB);
  // The channel mask includes the top slot, so that output is not free either. On VOQ08A with
  // format 2 and no sub, 0xFF without 0x07 leaves 0xF8; with the sub on output 7 it leaves 0x78.
  const uint32_t freeOutputs = modelOutputs & ~voq_channels_to_outputs(channels, model_code);

  if (f.sub && !subs) f.sub = 0;
  // The own sub output is put back explicitly because it is not in freeOutputs. On VOQ08A with
  // format 2, a sub_map of 0x20 becomes 0x80 | 0x20 = 0xA0.
  f.sub_map = f.sub ? (voq::subOutputMask(model_code) | (subs & freeOutputs)) : 0;

  uint32_t* maps[] = {&f.fl_map, &f.fr_map, &f.fc_map, &f.rl_map, &f.rr_map};
  // Taken from the table without the top slot. In format 27 FC carries the top speaker, so fc_map
  // is cleared below and the top gets no copies.
  const uint32_t formatChannels = kFormats[f.speaker_fmt].channels;
  // The loop needs FL to RR to be numbered 0 to 4 in the order of `maps`.
  for (int channel = VOQ_CH_FL; channel <= VOQ_CH_RR; ++channel) {
    uint32_t& map = *maps[channel];
    map = (formatChannels & bit(channel))
              ? voq_channels_to_outputs(bit(channel), model_code) | (map & freeOutputs)
              : 0;
  }
  // Without multi-room an output may stand in one map only, and the earlier map in the list wins:
  // fl_map 0x11 and fr_map 0x12 leave fr_map at 0x02. With multi-room, overlaps stay, since one
  // output may carry FL and FR together.
  if (!f.multi_room) {
    uint32_t taken = 0;
    for (uint32_t* map : {&f.fl_map, &f.fr_map, &f.fc_map, &f.rl_map, &f.rr_map, &f.sub_map}) {
      *map &= ~taken;
      taken |= *map;
    }
  }
  // Compared before the store, because source and destination may be the same struct.
  const int changed = std::memcmp(&f, source, sizeof f) != 0;
  *destination = f;
  return changed;
}

// Finds the channel whose own output this is; an output that is merely a copy gives -1. The lowest
// channel wins a shared output: on VOQ04A with format 4 and the sub on, output 3 is both RR and
// SUB and is reported as RR.
int voq_speaker_channel_of_output(unsigned output, const voq_speaker_format* format, int model_code) {
  uint32_t channels = 0;
  voq_speaker_format_masks(format, model_code, &channels, nullptr, nullptr);
  if (format->sub) channels |= bit(VOQ_CH_SUB);
  const int8_t* outputs = channelOutputsOf(model_code);
  for (int channel = 0; channel < VOQ_CHANNELS; ++channel)
    if ((channels & bit(channel)) && outputs[channel] >= 0 &&
        static_cast<unsigned>(outputs[channel]) == output)
      return channel;
  return -1;
}

void voq_room_outputs(voq_rooms* rooms, const voq_speaker_format* format, int model_code) {
  std::memset(rooms, 0, sizeof *rooms);
  uint32_t channels = 0;
  uint32_t subs = 0;
  const uint32_t used = voq_speaker_format_masks(format, model_code, &channels, &subs, nullptr);
  if (!format->multi_room) {
    rooms->count = 1;
    rooms->outputs[0] = used;
    return;
  }
  // Room 1 holds the format's own channels and the model's sub output. Further sub outputs are
  // copies and go to rooms by position below.
  rooms->outputs[0] = voq_channels_to_outputs(channels, model_code) | (subs & voq::subOutputMask(model_code));
  // Copies belong to the room of the nearest FL copy at or below them. With format 0, fl_map 0x15
  // and fr_map 0x2A, room 1 is 0x03, output 2 opens room 2 with 0x0C and output 4 opens room 3
  // with 0x30. Copies ahead of the first FL bit or past the last room are left out.
  const uint32_t rest = used & ~rooms->outputs[0];
  int room = -1;  // each FL copy opens the next room
  for (int output = 0; output < VOQ_CHANNELS; ++output) {
    if (format->fl_map & bit(output)) ++room;
    if ((rest & bit(output)) && room >= 0 && room < VOQ_MAX_ROOMS) rooms->outputs[room] |= bit(output);
  }
  const int copies = voq::bitCount(format->fl_map);
  rooms->count = copies < VOQ_MAX_ROOMS ? copies : VOQ_MAX_ROOMS;
}

const char* voq_speaker_format_name(unsigned format) {
  return format < VOQ_SPEAKER_FORMATS ? kFormats[format].name : "";
}

int voq_format_has_center(unsigned format) { return (voq::formatChannels(format) & bit(VOQ_CH_FC)) != 0; }

// An index past the table answers yes here, whereas the center and surround queries answer no.
int voq_format_has_rear_pair(unsigned format) {
  return format >= VOQ_SPEAKER_FORMATS || (voq::formatChannels(format) & bit(VOQ_CH_RL)) != 0;
}

// Depends on the table order: rows 0 to 3 use no channels beyond FL, FR, FC, FLH and FRH.
int voq_format_has_surround(unsigned format) { return format >= 4 && format < VOQ_SPEAKER_FORMATS; }

// sub_map may still hold bits while the switch is off, so the switch decides first.
int voq_sub_count(const voq_speaker_format* format) {
  return format->sub ? voq::bitCount(format->sub_map & 0xFFFF) : 0;
}

}  // extern "C"
