#pragma once
// What the settings operations share: wire encodings, requests on an open
// device that fail cleanly without one, and the firmware warnings.

#include <cstdint>

#include "device_internal.h"
#include "voq_hid.h"

namespace voq {

// Parameter address of a group and index, as voq_hid_address makes it.
constexpr uint16_t address(unsigned group, unsigned index) {
  return static_cast<uint16_t>(index << 8 | (group & 0x3F));
}

// ---- Wire encodings (little-endian; rounding to nearest, halves away from
// zero; values beyond a byte or word travel modulo 256 or 65536).

// NaN gives 0 and values beyond the int range saturate, so no conversion is
// undefined.
int32_t roundToInt(double value);
uint16_t gainCode(double dB);              // round(dB * 20 + 1920)
float gainFromCode(const uint8_t* bytes);  // (signed 16-bit - 1920) * 0.05
uint16_t u16At(const uint8_t* bytes);
int16_t s16At(const uint8_t* bytes);
inline uint8_t switchByte(int32_t value) { return value != 0 ? 1 : 0; }

// ---- Requests. Reads return the data bytes received or a negative
// transport code; `readAtLeast` tells whether `needed` bytes came.

int readData(voq_device* device, uint16_t address, uint8_t* data, int capacity);
int readArgData(voq_device* device, uint16_t address, uint8_t argument, uint8_t* data, int capacity);
bool readAtLeast(voq_device* device, uint16_t address, uint8_t* data, int needed);
bool readArgAtLeast(voq_device* device, uint16_t address, uint8_t argument, uint8_t* data, int needed);
// The value byte of an entry whose reply echoes the argument first; false
// on a short reply.
bool readArgByte(voq_device* device, uint16_t address, uint8_t argument, uint8_t* value);
// The selected input; false when it cannot be read or is out of range (with
// "Error: Invalid input index (n).").
bool readCurrentInput(voq_device* device, uint8_t* input);

int command(voq_device* device, uint16_t address);
int writeU8(voq_device* device, uint16_t address, uint8_t value);
int writeU16(voq_device* device, uint16_t address, uint16_t value);
int writeBytes(voq_device* device, uint16_t address, const uint8_t* bytes, int length);
int writeArgU8(voq_device* device, uint16_t address, uint8_t argument, uint8_t value);
int writeArgU16(voq_device* device, uint16_t address, uint8_t argument, uint16_t value);
int writeArgBytes(voq_device* device, uint16_t address, uint8_t argument, const uint8_t* bytes, int length);

// One write under a longer read time-out, restored whatever the result.
int writeU8Slowly(voq_device* device, uint16_t address, uint8_t value, int timeout_ms);

// Measurement modes the box knows: 0 .. kMeasurementModes - 1. A mode
// outside is refused with "Error: invalid measurement mode (n)." on
// standard error.
constexpr int kMeasurementModes = 18;
bool measurementModeAccepted(int mode);

// The sub overhead the firmware takes: below 3.00 nothing under -10 dB.
float subOverheadFor(const voq_device* device, float sub_overhead_dB);

// Firmware capability number of the open device (0 without one).
int firmware(const voq_device* device);

// "Warning: Outdated VOQ firmware does not support <feature><ending>.\n" on
// standard error; ending is one of the constants below.
void warnOutdated(const char* feature, const char* ending);
constexpr const char* kSetToDefault = " (set to default)";
constexpr const char* kNotSent = " (not sent)";
constexpr const char* kGainLimited = " (gain limited)";
constexpr const char* kPlain = "";

// ---- Names on the wire: the name (at most `limit` bytes of it, never
// read beyond) in a zeroed buffer of `size` bytes.
void nameBytes(uint8_t* buffer, int size, const char* name, int limit);
// The first `length` bytes of a name from the wire (at most 14 of them) in
// a zeroed field of `size` bytes; each byte that is not part of well-formed
// UTF-8 becomes '?'.
void takeName(char* field, size_t size, const uint8_t* bytes, int length);
// The name holds only characters of the name alphabet within `limit` bytes.
bool nameAcceptable(const char* name, int limit);

}  // namespace voq
