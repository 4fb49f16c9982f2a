/*
 * Maps the box's system commands onto reads and writes at (group, index) addresses, and checks
 * names character by character. The getters read into a local buffer and fill the caller's
 * variables only after the read and its checks succeed, so a failure leaves them untouched. The
 * power and EEPROM writes pass their own timeouts of about five seconds.
 */
#include <cstdio>
#include <cstring>

#include "access_internal.h"
#include "device_internal.h"
#include "voq_device.h"

namespace {

using namespace voq;

constexpr int kPowerSwitchTimeoutMs = 5100;
constexpr int kPermanentStoreTimeoutMs = 5000;

}  // namespace

bool voq_name_character_allowed(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  // strchr also matches the terminating zero of its set, so '\0' is ruled out first. Lowercase
  // letters are refused.
  return c != '\0' && std::strchr(" !&*+-./:?|", c) != nullptr;
}

extern "C" {

int voq_get_power_state(voq_device* device, int* state) {
  uint8_t value = 0;
  if (!state || !readAtLeast(device, address(1, 0), &value, 1)) return VOQ_FAILED;
  *state = value;
  return VOQ_OK;
}

int voq_set_power(voq_device* device, int on) {
  return writeU8Slowly(device, address(1, 0), on ? 1 : 0, kPowerSwitchTimeoutMs);
}

int voq_reset(voq_device* device) { return command(device, address(0, 5)); }

int voq_save_to_eeprom(voq_device* device) {
  return writeU8Slowly(device, address(0, 24), 0, kPermanentStoreTimeoutMs);
}

int voq_get_network_info(voq_device* device, voq_network_info* info) {
  uint8_t data[11];
  if (!info || !readAtLeast(device, address(1, 4), data, sizeof data)) return VOQ_FAILED;
  std::memcpy(info->mac, data, 6);
  std::memcpy(info->ipv4, data + 6, 4);
  info->status = data[10];
  return VOQ_OK;
}

int voq_get_measurement_mode(voq_device* device, int* mode, int* flag) {
  uint8_t data[2];
  if (!mode || !flag || !readAtLeast(device, address(0, 4), data, sizeof data)) return VOQ_FAILED;
  // Checked before either output is written; a mode byte equal to kMeasurementModes already fails.
  if (data[0] >= kMeasurementModes) {
    std::fprintf(stderr, "Error: invalid measurement mode (%d).\n", data[0]);
    return VOQ_FAILED;
  }
  *mode = data[0];
  *flag = data[1] != 0 ? 1 : 0;
  return VOQ_OK;
}

int voq_check_name(const char* name) {
  if (!name) return VOQ_BAD_ARGUMENT;
  for (; *name; ++name)
    if (!voq_name_character_allowed(*name)) return VOQ_BAD_ARGUMENT;
  return VOQ_OK;
}

}  // extern "C"
