// Texts of outputs, connectors and physical inputs, and the name sanitiser.

#include <cstdio>
#include <cstring>

#include "device_internal.h"
#include "speakers_internal.h"
#include "voq_speakers.h"

namespace {

// Rows 1 and 2 rename channels 5, 6, 13 and 14 for formats that use those
// slots differently; row 2 doubles as the connector labels of 16 outputs.
constexpr const char* kChannelNames[3][VOQ_CHANNELS] = {
    {"FL", "FR", "FC", "RL", "RR", "RLC", "RRC", "FLW", "FRW", "FLH", "FRH", "RLH", "RRH", "RLCH", "RRCH",
     "SUB"},
    {"FL", "FR", "FC", "RL", "RR", "RC", "RCH", "FLW", "FRW", "FLH", "FRH", "RLH", "RRH", "FLWH", "FRWH",
     "SUB"},
    {"FL", "FR", "FC", "RL", "RR", "RLC/RC", "RRC/RCH", "FLW", "FRW", "FLH", "FRH", "RLH", "RRH", "RLCH/FLWH",
     "RRCH/FRWH", "SUB"},
};

// Indexed by output, each label listing what the socket can carry. VOQ02A uses the table too, but
// its output mask admits just the first two entries.
constexpr const char* kConnectorsVoq04[] = {"FL", "FR", "FC/RL/FLH/SUB1", "SUB/RR/FRH/SUB2"};
constexpr const char* kConnectorsVoq08[] = {"FL", "FR",      "FC/RLH",  "RL",
                                            "RR", "RLC/FLH", "RRC/FRH", "SUB/RRH"};

// The order is a contract with voq_physical_input_map: eight plain inputs, then three modes for
// each HDMI input. Moving an entry changes what a physical number means.
constexpr const char* kPhysicalInputs[VOQ_PHYSICAL_INPUTS] = {
    "ANALOG",
    "PHONO",
    "OPTICAL 1",
    "OPTICAL 2",
    "COAX 1",
    "COAX 2",
    "USB",
    "NETWORK",
    "HDMI 1 - 8 Channel (Auto)",
    "HDMI 1 - 2 Channel (Stereo)",
    "HDMI 1 - 8 Channel (Auro 6/8)",
    "HDMI 2 - 8 Channel (Auto)",
    "HDMI 2 - 2 Channel (Stereo)",
    "HDMI 2 - 8 Channel (Auro 6/8)",
    "HDMI 3 - 8 Channel (Auto)",
    "HDMI 3 - 2 Channel (Stereo)",
    "HDMI 3 - 8 Channel (Auro 6/8)",
    "HDMI 4 - 8 Channel (Auto)",
    "HDMI 4 - 2 Channel (Stereo)",
    "HDMI 4 - 8 Channel (Auro 6/8)",
};

// These must agree with kPhysicalInputs: inputs 8 to 11 are the four HDMI inputs, so 8 + 3 * 4
// covers its 20 entries.
constexpr int kPlainInputs = 8;
constexpr int kHdmiModes = 3;
constexpr int kLastHdmiInput = 11;

using voq::bit;

// Writes the text cut to `limit` characters; its length.
int putCut(char* text, size_t limit, const char* full) {
  // The cut length excludes the terminator, so `text` needs room for limit + 1 bytes.
  const size_t length = strnlen(full, limit);
  std::memcpy(text, full, length);
  text[length] = '\0';
  return static_cast<int>(length);
}

// Plain names keep 14 characters, numbered texts 13.
int putName(char* text, const char* name) { return putCut(text, VOQ_CHANNEL_NAME_SIZE - 1, name); }
int putNumbered(char* text, const char* name, unsigned number) {
  char full[32];
  std::snprintf(full, sizeof full, "%s %u", name, number);
  return putCut(text, VOQ_CHANNEL_NAME_SIZE - 2, full);
}

// Channels other than the two pairs stay on row 0, and a row number above 2 is held at 2 to stay
// inside kChannelNames.
int nameRowOf(int channel, int row13and14, int row5and6) {
  int row = 0;
  if (channel == VOQ_CH_RLCH || channel == VOQ_CH_RRCH) row = row13and14;
  if (channel == VOQ_CH_RLC || channel == VOQ_CH_RRC) row = row5and6;
  return row < 2 ? row : 2;
}

// Room number of a copy in a multi-room setup: the highest of rooms 2..4
// that holds it, else 1 when room 1 does, else 0.
unsigned roomOf(unsigned output, const voq_speaker_format* format, int model_code) {
  voq_rooms rooms;
  voq_room_outputs(&rooms, format, model_code);
  for (int room = VOQ_MAX_ROOMS - 1; room >= 1; --room)
    if (rooms.outputs[room] & bit(static_cast<int>(output))) return static_cast<unsigned>(room + 1);
  return (rooms.outputs[0] & bit(static_cast<int>(output))) ? 1 : 0;
}

}  // namespace

extern "C" {

int voq_output_channel_name(char* text, const voq_speaker_format* format, int model_code, unsigned output) {
  text[0] = '\0';
  if (output >= VOQ_CHANNELS) return -1;
  const voq::OutputRole role = voq::outputRole(format, model_code, output);
  switch (role.kind) {
    case voq::OutputRole::Unused:
      return putName(text, "UNUSED");
    case voq::OutputRole::Unnamed:
      return 0;
    case voq::OutputRole::Top:
      // The format's own channels and its top make up room 1, hence the fixed number in multi-room
      // setups.
      return format->multi_room ? putNumbered(text, "TOP", 1) : putName(text, "TOP");
    case voq::OutputRole::Channel: {
      const char* name = kChannelNames[nameRowOf(role.channel, role.row13and14, role.row5and6)][role.channel];
      return format->multi_room ? putNumbered(text, name, 1) : putName(text, name);
    }
    case voq::OutputRole::Copy:
      break;
  }

  // Only copies get this far, and their channel is FL to RR or SUB, so the five-entry `maps` is
  // never indexed with anything else.
  const int copied = role.channel;
  const uint32_t outputBit = bit(static_cast<int>(output));
  const uint32_t maps[] = {format->fl_map, format->fr_map, format->fc_map, format->rl_map, format->rr_map};
  const uint32_t map = copied == VOQ_CH_SUB ? format->sub_map : maps[copied];

  if (format->multi_room) {
    const unsigned room = roomOf(output, format, model_code);
    // One output holding both fronts is a room played through a single speaker output, so it gets
    // a joint name.
    if ((format->fl_map & outputBit) && (format->fr_map & outputBit)) return putNumbered(text, "FL+FR", room);
    return putNumbered(text, kChannelNames[0][copied], room);
  }
  // All bits up to and including the output: output 5 gives 0x20 | 0x1F = 0x3F.
  const uint32_t upToOutput = outputBit | (outputBit - 1);
  // A copy is numbered by its place among the copies, with the original as number 1. For fl_map
  // 0x31 and output 5, 0x31 without bit 0 leaves 0x30, two bits, and the increment below makes it
  // "FL 3".
  unsigned number = static_cast<unsigned>(voq::bitCount(map & ~bit(copied) & upToOutput));
  // On VOQ04A two subs are both copies with no original to count, so sub_map 0x0C gives "SUB 1" on
  // output 2 and "SUB 2" on output 3, matching the connector labels.
  if (!(copied == VOQ_CH_SUB && model_code == VOQ_MODEL_VOQ04A)) ++number;
  return putNumbered(text, kChannelNames[0][copied], number);
}

int voq_output_connector_name(char* text, const voq_speaker_format* format, int model_code, unsigned output,
                              int skip_used) {
  text[0] = '\0';
  // Besides rejecting outputs the model lacks, this bounds the index into the eight VOQ08A labels.
  if (output >= VOQ_CHANNELS || !(voq::modelOutputMask(model_code) & bit(static_cast<int>(output))))
    return -1;
  // A used output returns 0 with empty text, which callers can tell from the -1 of an invalid one.
  if (skip_used && (voq_speaker_format_masks(format, model_code, nullptr, nullptr, nullptr) &
                    bit(static_cast<int>(output))))
    return 0;
  const char* label = nullptr;
  switch (model_code) {
    case VOQ_MODEL_VOQ02A:
    case VOQ_MODEL_VOQ04A:
      if (output < 4) label = kConnectorsVoq04[output];
      break;
    case VOQ_MODEL_VOQ08A:
      label = kConnectorsVoq08[output];
      break;
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      label = kChannelNames[2][output];
      break;
    default:
      break;
  }
  if (!label) return -1;
  std::snprintf(text, VOQ_CONNECTOR_NAME_SIZE, "%s", label);
  return static_cast<int>(std::strlen(text));
}

const char* voq_physical_input_name(unsigned physical) {
  return physical < VOQ_PHYSICAL_INPUTS ? kPhysicalInputs[physical] : "";
}

// hdmi_mode must be 0 to 2, as it is added unchecked: input 8 with mode 3 would give 11, the first
// mode of HDMI 2. Input 10 with mode 1 gives 8 + 3 * 2 + 1 = 15. Inputs above 11 fall back to HDMI
// 1 in mode 0.
int voq_physical_input_map(unsigned input, unsigned hdmi_mode) {
  if (input < kPlainInputs) return static_cast<int>(input);
  if (input > kLastHdmiInput) return kPlainInputs;
  return static_cast<int>(kPlainInputs + kHdmiModes * (input - kPlainInputs) + hdmi_mode);
}

// Reverses voq_physical_input_map: 15 gives input 8 + 7 / 3 = 10 and mode 7 % 3 = 1. A number past
// the table keeps the starting values, the same HDMI 1 fallback as in the map.
int voq_physical_input_split(unsigned physical, int* hdmi, int* hdmi_mode) {
  int input = kPlainInputs;
  int flag = 1;
  int mode = 0;
  if (physical < kPlainInputs) {
    input = static_cast<int>(physical);
    flag = 0;
  } else if (physical < VOQ_PHYSICAL_INPUTS) {
    input = kPlainInputs + static_cast<int>(physical - kPlainInputs) / kHdmiModes;
    mode = static_cast<int>(physical - kPlainInputs) % kHdmiModes;
  }
  if (hdmi) *hdmi = flag;
  if (hdmi_mode) *hdmi_mode = mode;
  return input;
}

// Works in place on a terminated string and keeps its length, replacing one character by one.
// Lowercase letters are raised without asking voq_name_character_allowed.
void voq_sanitize_name(char* text) {
  for (; *text; ++text) {
    const char c = *text;
    if (c >= 'a' && c <= 'z') {
      *text = static_cast<char>(c - 'a' + 'A');
    } else if (!voq_name_character_allowed(c)) {
      *text = ' ';
    }
  }
}

}  // extern "C"
