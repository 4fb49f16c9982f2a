#pragma once
// What the WAVE reader (wav_read.cpp) and the rest of the module (wav.cpp)
// share: the header's constants, the byte order and the handle's life.

#include <cerrno>
#include <cstdint>

#include "wav.h"

namespace wav_internal {

constexpr int64_t kBufferSize = 8192;
constexpr uint16_t kTagPcm = 1, kTagFloat = 3, kTagExtensible = 0xFFFE;
constexpr uint32_t kPlainFmtSize = 16, kFloatFmtSize = 18, kExtensibleFmtSize = 40;
constexpr uint16_t kExtensionSize = 22;
// The sub-format GUID after its 32-bit format code.
constexpr uint8_t kGuidTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

inline const char* program() { return program_invocation_short_name; }

// Bytes of one sample of the format code; 0 for an unknown code.
inline int bytes_per_sample(int32_t code) {
  static const int bytes[] = {1, 2, 3, 4, 4};
  return code >= WAV_PCM_8 && code <= WAV_FLOAT_32 ? bytes[code] : 0;
}

inline uint32_t little_endian(const uint8_t* b, int count) {
  uint32_t v = 0;
  for (int i = count - 1; i >= 0; --i) v = v << 8 | b[i];
  return v;
}

// A zeroed handle with its conversion buffer, or null.
WavFile* new_handle(int32_t mode);
// Closes the handle's file and frees it; returns null.
WavFile* discard(WavFile* wav);

WavFile* open_for_reading(const char* path, WavFormat* format, const WavReadHooks* hooks,
                          WavReadResult* result, int* error);

}  // namespace wav_internal
