/*
 * Stamps a program with its marker and checks it again, both over the same byte layout. Sealing
 * stores the CRC of the bytes behind the marker, so those must be final beforehand. Reading
 * recomputes it and fills the caller's record only after every check has passed.
 */
#include <array>
#include <cstring>

#include "voq_firmware.h"

namespace {

constexpr uint8_t kMagic[4] = {'K', 'V', 'F', 'W'};

// Reflected CRC-32, polynomial 0x04C11DB7 (IEEE 802.3, as zlib computes it).
constexpr std::array<uint32_t, 256> crcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    // 0xEDB88320 is 0x04C11DB7 with its bits reversed, because the low bit is shifted out first.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

uint32_t crc32(const uint8_t* bytes, size_t length) {
  static constexpr std::array<uint32_t, 256> table = crcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) c = table[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t u32At(const uint8_t* bytes) {
  // The top byte is widened before its shift: 0x80 << 24 would not fit an int.
  return bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void putU32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

extern "C" {

int voq_firmware_read_marker(const uint8_t* bytes, size_t available, voq_firmware_marker* marker) {
  if (!bytes || !marker || available < VOQ_FIRMWARE_MARKER_SIZE) return 1;
  if (std::memcmp(bytes, kMagic, sizeof kMagic) != 0) return 1;
  const uint32_t length = u32At(bytes + 12);
  // The upper bound keeps the CRC below from reading past the buffer, and the lower one keeps its
  // length subtraction from wrapping.
  if (length < VOQ_FIRMWARE_MARKER_SIZE || length > available) return 1;
  if (crc32(bytes + VOQ_FIRMWARE_MARKER_SIZE, length - VOQ_FIRMWARE_MARKER_SIZE) != u32At(bytes + 16))
    return 1;
  marker->kind = bytes[4];
  marker->major = bytes[5];
  marker->minor = bytes[6];
  marker->patch = bytes[7];
  marker->target = static_cast<uint16_t>(bytes[8] | bytes[9] << 8);
  marker->flags = bytes[10];
  marker->length = length;
  return 0;
}

int voq_firmware_seal(uint8_t* program, const voq_firmware_marker* marker) {
  if (!program || !marker || marker->length < VOQ_FIRMWARE_MARKER_SIZE) return 1;
  std::memcpy(program, kMagic, sizeof kMagic);
  program[4] = marker->kind;
  program[5] = marker->major;
  program[6] = marker->minor;
  program[7] = marker->patch;
  program[8] = static_cast<uint8_t>(marker->target);
  program[9] = static_cast<uint8_t>(marker->target >> 8);
  program[10] = marker->flags;
  program[11] = 0;
  putU32(program + 12, marker->length);
  // A length of exactly 20 leaves no bytes to sum and stores 0.
  putU32(program + 16, crc32(program + VOQ_FIRMWARE_MARKER_SIZE, marker->length - VOQ_FIRMWARE_MARKER_SIZE));
  return 0;
}

}  // extern "C"
