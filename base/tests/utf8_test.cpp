#include "base/utf8.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "testsupport/bad_utf8.h"

namespace {

// The well-formed byte sequences of the Unicode standard (chapter 3, table
// 3-7): the length of the sequence the bytes begin with, or 0.
size_t wellFormedLength(const uint8_t* b, size_t n) {
  struct Row {
    uint8_t firstLow, firstHigh, secondLow, secondHigh;
    size_t length;
  };
  static const Row rows[] = {
      {0x00, 0x7F, 0, 0, 1},       {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3},
      {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3},
      {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  for (const Row& row : rows) {
    if (b[0] < row.firstLow || b[0] > row.firstHigh) continue;
    if (row.length == 1) return 1;
    if (n < row.length || b[1] < row.secondLow || b[1] > row.secondHigh) return 0;
    for (size_t i = 2; i < row.length; ++i)
      if (b[i] < 0x80 || b[i] > 0xBF) return 0;
    return row.length;
  }
  return 0;
}

// Every sequence of one to three bytes, and of four bytes that begin with a
// four-byte lead and end in each kind of byte a fourth can be, against the
// table: a sequence is
// well-formed exactly when the table reads all its bytes as one or more
// whole sequences.
TEST(Utf8, AgreesWithTheStandardsTableOfWellFormedSequences) {
  uint8_t b[4];
  size_t disagreements = 0;
  for (uint32_t v = 0; v < (1u << 24); ++v) {
    b[0] = static_cast<uint8_t>(v >> 16);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v);
    for (uint8_t last : {uint8_t{0x41}, uint8_t{0x80}, uint8_t{0xBF}, uint8_t{0xC0}}) {
      b[3] = last;
      for (size_t n = 1; n <= 4; ++n) {
        // Four bytes matter where the first begins a four-byte form.
        if ((n < 4 && last != 0x41) || (n == 4 && b[0] < 0xF0)) continue;
        bool expected = true;
        for (size_t i = 0; i < n && expected;) {
          const size_t length = wellFormedLength(b + i, n - i);
          expected = length > 0;
          i += length;
        }
        if ((base_utf8_valid(reinterpret_cast<const char*>(b), n) != 0) != expected && ++disagreements <= 5)
          ADD_FAILURE() << std::hex << "bytes " << v << " " << int{last} << ", length " << n;
      }
    }
  }
  EXPECT_EQ(disagreements, 0u);
}

TEST(Utf8, RepairReplacesEachBadByteAndKeepsTheRest) {
  for (const testsupport::BadUtf8& row : testsupport::badUtf8Table()) {
    SCOPED_TRACE(row.label);
    std::string text = row.bytes;
    EXPECT_FALSE(base_utf8_valid(text.data(), text.size()));
    EXPECT_EQ(base_utf8_repair(text.data(), text.size()),
              static_cast<size_t>(std::count(row.repaired.begin(), row.repaired.end(), '?')));
    EXPECT_EQ(text, row.repaired);
    EXPECT_TRUE(base_utf8_valid(text.data(), text.size()));
  }
  std::string wellFormed = "Canap\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5 \xEF\xBF\xBF";
  wellFormed.push_back('\0');
  const std::string before = wellFormed;
  EXPECT_EQ(base_utf8_repair(wellFormed.data(), wellFormed.size()), 0u);
  EXPECT_EQ(wellFormed, before);
}

}  // namespace
