#pragma once
// Settings the box stores as the bytes it sends. Each address says how many
// argument bytes come before its value, which arguments it knows, how many
// value bytes it holds and how a written value is checked; one generic read
// and one generic write serve them all. Reads echo the arguments, then the
// value; writes carry the arguments, then the value.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "box_core.h"

namespace sim::detail {

// Why a written payload (arguments, then the value) is outside the box's
// range; empty when it is fine.
using ValueCheck = std::string (*)(const BoxCore& box, const uint8_t* payload);

struct ParameterSpec {
  uint8_t argumentCount;    // 0, 1 or 2
  uint32_t firstArguments;  // the first argument's legal values, bit n for n
  uint32_t secondArguments;
  uint8_t size;  // value bytes
  ValueCheck check;
  uint64_t writeReplyDelay_us;
};

constexpr uint32_t firstN(unsigned n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

constexpr ParameterSpec plainValue(uint8_t size, ValueCheck check = nullptr,
                                   uint64_t writeReplyDelay_us = 0) {
  return {0, 0, 0, size, check, writeReplyDelay_us};
}
constexpr ParameterSpec perArgument(uint32_t arguments, uint8_t size, ValueCheck check = nullptr) {
  return {1, arguments, 0, size, check, 0};
}
constexpr ParameterSpec perTwoArguments(uint32_t first, uint32_t second, uint8_t size,
                                        ValueCheck check = nullptr) {
  return {2, first, second, size, check, 0};
}

void readParameter(BoxCore& box, Exchange& exchange, const ParameterSpec& spec);
void writeParameter(BoxCore& box, Exchange& exchange, const ParameterSpec& spec);

// The address entry of a stored parameter, known from a firmware number on.
template <const ParameterSpec& spec>
AddressEntry parameter(int sinceFirmware = 0) {
  return {[](BoxCore& box, Exchange& ex) { readParameter(box, ex, spec); },
          [](BoxCore& box, Exchange& ex) { writeParameter(box, ex, spec); }, sinceFirmware};
}

template <const ParameterSpec& spec>
AddressEntry readOnlyParameter(int sinceFirmware = 0) {
  return {[](BoxCore& box, Exchange& ex) { readParameter(box, ex, spec); }, nullptr, sinceFirmware};
}

// ---- Checks of written values.

std::string outOfRange(const char* what, long value);

// The byte after the arguments is at most `Max`.
template <unsigned ArgumentCount, long Max>
std::string byteAtMost(const BoxCore&, const uint8_t* payload) {
  const long value = payload[ArgumentCount];
  return value <= Max ? std::string() : outOfRange("byte", value);
}

// A switch: 0 or 1.
template <unsigned ArgumentCount>
std::string isSwitch(const BoxCore& box, const uint8_t* payload) {
  return byteAtMost<ArgumentCount, 1>(box, payload);
}

// The 16-bit value after the arguments lies in Low..High, compared signed.
template <unsigned ArgumentCount, long Low, long High>
std::string wordWithin(const BoxCore&, const uint8_t* payload) {
  const long value = static_cast<int16_t>(payload[ArgumentCount] | payload[ArgumentCount + 1] << 8);
  return value >= Low && value <= High ? std::string() : outOfRange("value", value);
}

// Name bytes: the name alphabet, zeros after the name.
std::string nameCheck(const uint8_t* bytes, size_t size);
template <unsigned ArgumentCount, size_t Size>
std::string isName(const BoxCore&, const uint8_t* payload) {
  return nameCheck(payload + ArgumentCount, Size);
}

// ---- Encodings of initial values (to nearest, halves away from zero).

inline std::vector<uint8_t> byteOf(long value) { return {static_cast<uint8_t>(value)}; }
inline std::vector<uint8_t> switchOf(int32_t value) { return {static_cast<uint8_t>(value != 0)}; }
inline std::vector<uint8_t> wordOf(long value) {
  return {static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF)};
}
// Gains travel as 0.05 dB steps above -96 dB.
constexpr long kGainCodeZero = 1920;  // 0 dB
constexpr long kGainCodeOff = 1518;   // -20.1 dB, the lowest output gain: the output is off
inline long gainCodeOf(double dB) { return std::lround(dB * 20.0 + kGainCodeZero); }
inline std::vector<uint8_t> gainOf(double dB) { return wordOf(gainCodeOf(dB)); }
inline std::vector<uint8_t> nameOf(const char* text, size_t size) {
  std::vector<uint8_t> bytes(size, 0);
  std::memcpy(bytes.data(), text, strnlen(text, size));
  return bytes;
}

// Initial values.
void put(ParameterValues& values, uint8_t group, uint8_t index, std::vector<uint8_t> bytes);
void putAt(ParameterValues& values, uint8_t group, uint8_t index, uint8_t argument,
           std::vector<uint8_t> bytes);
void putAt(ParameterValues& values, uint8_t group, uint8_t index, uint8_t first, uint8_t second,
           std::vector<uint8_t> bytes);

}  // namespace sim::detail
