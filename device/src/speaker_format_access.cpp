// The loudspeaker format on the box: format index with its sub and
// multi-room switches, and the output masks of the channels.

#include "access_internal.h"
#include "voq_setup_access.h"

namespace {

using namespace voq;

// Transfers the loudspeaker format as a two-byte head, the index and then a switch byte, followed
// by one 16-bit output mask per mapped channel. Reading and writing walk the same kMaps table, so
// one row ties a channel number to its struct member in both directions. A read collects
// everything before handing it over, while a write sends the head first and then the masks.
constexpr uint16_t kFormat = address(7, 0);
constexpr uint16_t kChannelMap = address(7, 2);

constexpr uint8_t kSubBit = 1;
constexpr uint8_t kMultiRoomBit = 2;

// The maps in the order they travel, with the channel each carries.
struct MapField {
  uint8_t channel;
  uint32_t voq_speaker_format::*map;
};
constexpr MapField kMaps[] = {
    {VOQ_CH_FL, &voq_speaker_format::fl_map}, {VOQ_CH_FR, &voq_speaker_format::fr_map},
    {VOQ_CH_FC, &voq_speaker_format::fc_map}, {VOQ_CH_RL, &voq_speaker_format::rl_map},
    {VOQ_CH_RR, &voq_speaker_format::rr_map}, {VOQ_CH_SUB, &voq_speaker_format::sub_map}};

}  // namespace

extern "C" {

int voq_get_speaker_format(voq_device* device, voq_speaker_format* format) {
  if (!format) return VOQ_BAD_ARGUMENT;
  // Filled locally, so a failure in any of the reads leaves the caller's struct as it was.
  voq_speaker_format read{};
  uint8_t data[2];
  if (!readAtLeast(device, kFormat, data, 2)) return VOQ_FAILED;
  read.speaker_fmt = data[0];
  read.sub = (data[1] & kSubBit) ? 1 : 0;
  read.multi_room = (data[1] & kMultiRoomBit) ? 1 : 0;
  for (const MapField& field : kMaps)
    if (voq_get_channel_map(device, field.channel, &(read.*field.map)) != VOQ_OK) return VOQ_FAILED;
  *format = read;
  return VOQ_OK;
}

int voq_set_speaker_format(voq_device* device, const voq_speaker_format* format) {
  if (!format) return VOQ_BAD_ARGUMENT;
  const uint8_t head[2] = {
      static_cast<uint8_t>(format->speaker_fmt),
      static_cast<uint8_t>((format->sub ? kSubBit : 0) | (format->multi_room ? kMultiRoomBit : 0))};
  int result = writeBytes(device, kFormat, head, 2);
  for (const MapField& field : kMaps) {
    // The first nonzero result ends the sequence and is returned; parts already written are not
    // rolled back.
    if (result != 0) break;
    result =
        writeArgU16(device, kChannelMap, field.channel, static_cast<uint16_t>(format->*field.map & 0xFFFF));
  }
  return result;
}

int voq_get_channel_map(voq_device* device, unsigned channel, uint32_t* mask) {
  if (!mask) return VOQ_BAD_ARGUMENT;
  uint8_t data[3];
  // The reply begins with its channel number. A channel above 255 fails here too: 256 is sent as 0
  // and cannot match the byte.
  if (!readArgAtLeast(device, kChannelMap, static_cast<uint8_t>(channel), data, 3) || data[0] != channel)
    return VOQ_FAILED;
  *mask = u16At(data + 1);
  return VOQ_OK;
}

}  // extern "C"
