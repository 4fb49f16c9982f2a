#pragma once
// Test-side Intel HEX helpers, written apart from the parser under test:
// building records, and decoding a well-formed text into address -> byte.

#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace devicetest {

// One record with its checksum, without the line feed.
inline std::string hexRecord(int type, unsigned address, const std::vector<uint8_t>& data) {
  std::string text;
  char digits[8];
  int sum = static_cast<int>(data.size()) + static_cast<int>(address >> 8) +
            static_cast<int>(address & 0xFF) + type;
  std::snprintf(digits, sizeof digits, ":%02X", static_cast<unsigned>(data.size()));
  text += digits;
  std::snprintf(digits, sizeof digits, "%04X%02X", address & 0xFFFF, type);
  text += digits;
  for (uint8_t b : data) {
    std::snprintf(digits, sizeof digits, "%02X", b);
    text += digits;
    sum += b;
  }
  std::snprintf(digits, sizeof digits, "%02X", (256 - sum % 256) % 256);
  return text + digits;
}

// Every data byte of a well-formed text by its address (types 0, 1, 4).
inline std::map<uint32_t, uint8_t> hexBytes(const std::string& text) {
  std::map<uint32_t, uint8_t> bytes;
  std::istringstream lines(text);
  std::string line;
  uint32_t upper = 0;
  while (std::getline(lines, line)) {
    const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
    const unsigned address = std::stoul(line.substr(3, 4), nullptr, 16);
    const unsigned type = std::stoul(line.substr(7, 2), nullptr, 16);
    if (type == 1) break;
    if (type == 4) upper = std::stoul(line.substr(9, 4), nullptr, 16) << 16;
    if (type != 0) continue;
    for (unsigned i = 0; i < count; ++i)
      bytes[upper + address + i] = static_cast<uint8_t>(std::stoul(line.substr(9 + 2 * i, 2), nullptr, 16));
  }
  return bytes;
}

}  // namespace devicetest
