/* The program-wide head-tracking records, the receive accumulator and the
 * serial path setting. */

#include <cstring>

#include "ht.h"

namespace {

ht_config g_config;
ht_state g_state;
char g_serial_path[HT_SERIAL_PATH_MAX] = HT_DEFAULT_SERIAL_PATH;

}  // namespace

uint8_t ht_rx_buffer[HT_RX_BUFFER_BYTES];
uint16_t ht_rx_count;

ht_config* ht_global_config(void) { return &g_config; }
ht_state* ht_global_state(void) { return &g_state; }

// The first six types share the narrow slots and the later ones the wide slots, so
// HT_FRAME_TYPE_FIRST + 7 gives wide[1]. A type outside the range gives null.
uint8_t* ht_frame_slot(ht_state* state, int type) {
  if (type < HT_FRAME_TYPE_FIRST || type > HT_FRAME_TYPE_LAST) return nullptr;
  const int index = type - HT_FRAME_TYPE_FIRST;
  return index < 6 ? state->frames.narrow[index] : state->frames.wide[index - 6];
}

void ht_set_serial_path(const char* path) {
  if (path == nullptr) path = HT_DEFAULT_SERIAL_PATH;
  std::strncpy(g_serial_path, path, sizeof g_serial_path - 1);
  // strncpy writes no terminator when the path fills the space, so it is set here; a longer path
  // is cut.
  g_serial_path[sizeof g_serial_path - 1] = '\0';
}

const char* ht_serial_path(void) { return g_serial_path; }
