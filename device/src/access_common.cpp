// Encodings, requests and warnings the settings operations share.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "access_internal.h"
#include "base/utf8.h"
#include "voq_records.h"

namespace voq {

namespace {

constexpr uint16_t kCurrentInput = address(1, 1);

}  // namespace

// NaN has to be caught first, because both range tests below are false for it and it would reach
// the cast. Whatever passes the tests still rounds into the int range, for example 2147483646.7 to
// 2147483647.
int32_t roundToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(std::lround(value));
}

// 0 dB is code 1920, -10 dB is 1720 and -96 dB is 0. A lower gain makes the code negative; it then
// travels in two's complement, and gainFromCode gets it back by reading the word as signed.
uint16_t gainCode(double dB) { return static_cast<uint16_t>(roundToInt(dB * 20.0 + 1920.0)); }

float gainFromCode(const uint8_t* bytes) { return static_cast<float>((s16At(bytes) - 1920) * 0.05); }

uint16_t u16At(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

int16_t s16At(const uint8_t* bytes) { return static_cast<int16_t>(u16At(bytes)); }

// A device without an open handle gives VOQ_HID_IO here, so callers need no check of their own
// before a request.
int readData(voq_device* device, uint16_t address, uint8_t* data, int capacity) {
  voq_hid* hid = voq_device_hid(device);
  return hid ? voq_hid_read(hid, address, data, capacity) : VOQ_HID_IO;
}

int readArgData(voq_device* device, uint16_t address, uint8_t argument, uint8_t* data, int capacity) {
  voq_hid* hid = voq_device_hid(device);
  return hid ? voq_hid_read_one_arg(hid, address, argument, data, capacity) : VOQ_HID_IO;
}

bool readAtLeast(voq_device* device, uint16_t address, uint8_t* data, int needed) {
  // Transport codes are negative and so below any needed count, which turns a failed request and a
  // short reply into the same false. The buffer must hold the needed bytes, since that count is
  // also passed as its capacity.
  return readData(device, address, data, needed) >= needed;
}

bool readArgAtLeast(voq_device* device, uint16_t address, uint8_t argument, uint8_t* data, int needed) {
  return readArgData(device, address, argument, data, needed) >= needed;
}

bool readArgByte(voq_device* device, uint16_t address, uint8_t argument, uint8_t* value) {
  uint8_t data[2];
  // Byte 0 of the reply is the echoed argument and byte 1 the value. On false the caller's
  // variable stays unset and must not be read.
  if (!readArgAtLeast(device, address, argument, data, 2)) return false;
  *value = data[1];
  return true;
}

bool readCurrentInput(voq_device* device, uint8_t* input) {
  uint8_t data[1];
  if (!readAtLeast(device, kCurrentInput, data, 1)) return false;
  // The index is checked before it is handed out; on false the caller's variable keeps its old
  // value.
  if (data[0] >= VOQ_MAX_INPUTS) {
    std::fprintf(stderr, "Error: Invalid input index (%d).\n", data[0]);
    return false;
  }
  *input = data[0];
  return true;
}

int command(voq_device* device, uint16_t address) {
  voq_hid* hid = voq_device_hid(device);
  return hid ? voq_hid_command(hid, address) : VOQ_HID_IO;
}

int writeU8(voq_device* device, uint16_t address, uint8_t value) {
  return writeBytes(device, address, &value, 1);
}

int writeU16(voq_device* device, uint16_t address, uint16_t value) {
  // The low byte goes first: gain code 1720 is 0x06B8 and travels as B8 06.
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  return writeBytes(device, address, bytes, 2);
}

int writeBytes(voq_device* device, uint16_t address, const uint8_t* bytes, int length) {
  voq_hid* hid = voq_device_hid(device);
  return hid ? voq_hid_write_buf(hid, address, bytes, length) : VOQ_HID_IO;
}

int writeArgU8(voq_device* device, uint16_t address, uint8_t argument, uint8_t value) {
  return writeArgBytes(device, address, argument, &value, 1);
}

int writeArgU16(voq_device* device, uint16_t address, uint8_t argument, uint16_t value) {
  const uint8_t bytes[2] = {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>(value >> 8)};
  return writeArgBytes(device, address, argument, bytes, 2);
}

int writeArgBytes(voq_device* device, uint16_t address, uint8_t argument, const uint8_t* bytes, int length) {
  voq_hid* hid = voq_device_hid(device);
  return hid ? voq_hid_write_u8_buf(hid, address, argument, bytes, length) : VOQ_HID_IO;
}

int writeU8Slowly(voq_device* device, uint16_t address, uint8_t value, int timeout_ms) {
  voq_hid* hid = voq_device_hid(device);
  if (!hid) return VOQ_HID_IO;
  voq_hid_push_timeout(hid, timeout_ms);
  // The result is kept in a variable so that the pop runs after a failed write too; a push without
  // its pop would leave the long time-out in force for later requests.
  const int result = voq_hid_write_u8(hid, address, value);
  voq_hid_pop_timeout(hid);
  return result;
}

// Without a device the number is 0, so comparisons such as firmware(device) < 300 take the path
// for old firmware.
int firmware(const voq_device* device) { return device ? voq_firmware_number(&device->version) : 0; }

void warnOutdated(const char* feature, const char* ending) {
  std::fprintf(stderr, "Warning: Outdated VOQ firmware does not support %s%s.\n", feature, ending);
}

void nameBytes(uint8_t* buffer, int size, const char* name, int limit) {
  std::memset(buffer, 0, static_cast<size_t>(size));
  // The smaller of limit and size bounds both the scan and the copy, so the name needs no
  // terminator within that span. A name that fills the whole buffer leaves no zero byte behind it.
  const size_t length = strnlen(name, static_cast<size_t>(limit < size ? limit : size));
  std::memcpy(buffer, name, length);
}

void takeName(char* field, size_t size, const uint8_t* bytes, int length) {
  std::memset(field, 0, size);
  // Keeping one byte back leaves the field terminated, because it was zeroed before. The size must
  // be at least 1, as size - 1 is unsigned and would wrap at 0.
  const int limit = static_cast<int>(std::min<size_t>(VOQ_NAME_MAX_LENGTH, size - 1));
  // A negative length, such as a transport code passed straight on, takes nothing and leaves the
  // field empty.
  const size_t taken = static_cast<size_t>(std::max(0, std::min(length, limit)));
  std::memcpy(field, bytes, taken);
  // The repair comes after the cut, since cutting at 14 bytes can split a multi-byte character and
  // leave its first bytes at the end.
  base_utf8_repair(field, strnlen(field, taken));
}

bool nameAcceptable(const char* name, int limit) {
  // The limit is tested before the character is read, so an unterminated name is not read past it.
  // An empty name is acceptable.
  for (int i = 0; i < limit && name[i]; ++i)
    if (!voq_name_character_allowed(name[i])) return false;
  return true;
}

}  // namespace voq
