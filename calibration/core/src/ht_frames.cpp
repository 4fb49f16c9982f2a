/* The sensor's 11-byte frames: 0x55, type 0x50..0x58, 8 data bytes, and the
 * sum of bytes 0 to 9 modulo 256. */

#include <cstring>

#include "ht_internal.h"

namespace {

bool sumMatches(const uint8_t* frame) {
  uint8_t sum = 0;
  for (int i = 0; i < HT_FRAME_BYTES - 1; ++i) sum = static_cast<uint8_t>(sum + frame[i]);
  return sum == frame[HT_FRAME_BYTES - 1];
}

}  // namespace

namespace ht {

/* Bytes before a start byte are skipped one at a time; a frame with a wrong
 * sum or a foreign type is dropped whole. The tail moves to the front once. */
int parseFrames(ht_state* state) {
  int gyro_frames = 0;
  size_t at = 0;
  while (ht_rx_count - at >= HT_FRAME_BYTES) {
    const uint8_t* frame = ht_rx_buffer + at;
    if (frame[0] != HT_FRAME_START) {
      ++at;
      continue;
    }
    if (sumMatches(frame)) {
      if (uint8_t* slot = ht_frame_slot(state, frame[1])) {
        std::memcpy(slot, frame + 2, 8);
        if (frame[1] == HT_FRAME_TYPE_GYRO) ++gyro_frames;
      }
    }
    at += HT_FRAME_BYTES;
  }
  ht_rx_count = static_cast<uint16_t>(ht_rx_count - at);
  std::memmove(ht_rx_buffer, ht_rx_buffer + at, ht_rx_count);
  return gyro_frames;
}

}  // namespace ht
