/*
 * Builds files by nesting strings: le makes the integers, fmtBody and extensibleBody the format
 * fields, chunk puts id and size before a body, and riff wraps the joined chunks. Sizes come from
 * the real bodies, so a false size has to be written by hand.
 */
#pragma once
// WAVE files made by hand for the reader's tests: the RIFF header and the
// chunks as given, integers little-endian.

#include <cstdint>
#include <string>

namespace wavbytes {

// The size leaves out the pad byte: chunk("LIST", "odd") states 3 but takes 12 bytes.
inline std::string chunk(const std::string& id, const std::string& body, bool pad = true) {
  std::string c = id;
  const uint32_t size = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) c += static_cast<char>(size >> (8 * i));
  c += body;
  if (pad && body.size() % 2) c += '\0';
  return c;
}

inline std::string le(uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

inline std::string fmtBody(uint16_t tag, uint16_t channels, uint16_t blockAlign, uint16_t bits) {
  return le(tag, 2) + le(channels, 2) + le(8000, 4) + le(8000u * blockAlign, 4) + le(blockAlign, 2) +
         le(bits, 2);
}

inline std::string extensibleBody(uint16_t channels, uint16_t bits, uint32_t subformat,
                                  const std::string& guidTail) {
  // The 22 counts what follows it: 2 + 4 + 4 and a guidTail of 12 bytes.
  return fmtBody(0xFFFE, channels, static_cast<uint16_t>(channels * bits / 8), bits) + le(22, 2) +
         le(bits, 2) + le(0, 4) + le(subformat, 4) + guidTail;
}

// The explicit length keeps the zero bytes, the first of which would otherwise end the string.
inline const std::string kGuidTail("\x00\x00\x10\x00\x80\x00\x00\xaa\x00\x38\x9b\x71", 12);

inline std::string riff(const std::string& chunks) {
  return "RIFF" + le(4 + chunks.size(), 4) + "WAVE" + chunks;
}

}  // namespace wavbytes
