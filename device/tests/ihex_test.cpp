/*
 * Checks the Intel HEX parser on the firmware image built into the library and on small hand-made
 * texts. Each text goes through parse(), which runs ihex_parse, captures what it prints to stderr,
 * copies the segment list into vectors and frees it. The tests then compare result code, message
 * and segments. Expected bytes come from the helpers in hex_reference.h, which share no code with
 * the parser, so a mistake in one is not repeated in the other.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "hex_reference.h"
#include "voq_firmware.h"
#include "voq_ihex.h"

namespace {

using devicetest::hexBytes;
using devicetest::hexRecord;

// The end is exclusive: data holds end - start bytes, and the byte at i belongs to address start +
// i.
struct Segment {
  uint32_t start;
  uint32_t end;
  std::vector<uint8_t> data;
};

struct Parsed {
  int result;
  std::string err;
  std::vector<Segment> segments;
};

// Parses from a heap buffer of exactly the text's length, without a
// terminator, so a read past it fails under the address sanitizer.
Parsed parse(const std::string& text) {
  std::vector<char> buffer(text.begin(), text.end());
  ihex_image* image = nullptr;
  Parsed parsed;
  ::testing::internal::CaptureStderr();
  parsed.result = ihex_parse(&image, buffer.data(), buffer.size());
  parsed.err = ::testing::internal::GetCapturedStderr();
  // The list is copied even when the parser reported an error, and before ihex_free, because the
  // segments' data is gone afterwards.
  for (const ihex_image* s = image; s; s = s->next)
    parsed.segments.push_back(
        {s->start, s->end, std::vector<uint8_t>(s->data, s->data + (s->end - s->start))});
  ihex_free(&image);
  EXPECT_EQ(image, nullptr);
  return parsed;
}

// Count, address and checksum follow hexRecord's rule: the only non-zero byte is type 01, and 256
// - 1 = 0xFF.
const std::string kEnd = ":00000001FF";

// Ends each record with a line feed, which hexRecord leaves out.
std::string lines(std::initializer_list<std::string> records) {
  std::string text;
  for (const auto& r : records) text += r + "\n";
  return text;
}

TEST(IntelHex, ReadsTheGeneratedMicrocontrollerImage) {
  const voq_firmware_image hex = voq_firmware_microcontroller_hex();
  ASSERT_EQ(hex.size, 458960u);
  const std::string text(reinterpret_cast<const char*>(hex.data), hex.size);
  const Parsed parsed = parse(text);
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  EXPECT_EQ(parsed.err, "");

  // The same bytes as an independent decoding, in non-empty segments.
  std::map<uint32_t, uint8_t> bytes;
  for (const Segment& s : parsed.segments) {
    EXPECT_LT(s.start, s.end);
    for (size_t i = 0; i < s.data.size(); ++i) bytes[s.start + static_cast<uint32_t>(i)] = s.data[i];
  }
  const std::map<uint32_t, uint8_t> reference = hexBytes(text);
  // Comparing whole maps finds missing and additional addresses as well as wrong values.
  EXPECT_EQ(bytes, reference);

  // A reset vector in the bootloader's region, the program from 0x6000 in
  // 64 KB pages, and the configuration words.
  ASSERT_EQ(parsed.segments.size(), 5u);
  EXPECT_EQ(parsed.segments[0].start, 0u);
  EXPECT_EQ(parsed.segments[1].start, 0x6000u);
  EXPECT_EQ(parsed.segments[1].end, 0x10000u);
  EXPECT_EQ(parsed.segments[2].start, 0x10000u);
  EXPECT_EQ(parsed.segments[3].start, 0x20000u);
  EXPECT_EQ(parsed.segments[4].start, 0x557F4u);
  EXPECT_EQ(parsed.segments[4].end, 0x55800u);

  // The program carries its version.
  std::vector<uint8_t> program;
  // Collects the unbroken run of addresses from 0x6000 on, across the 64 KB pages, and stops at
  // the first gap. The marker's length must equal that run, so a hole inside the program would
  // fail here.
  for (uint32_t a = 0x6000; reference.count(a); ++a) program.push_back(reference.at(a));
  voq_firmware_marker marker{};
  ASSERT_EQ(voq_firmware_read_marker(program.data(), program.size(), &marker), 0);
  EXPECT_EQ(marker.kind, VOQ_FIRMWARE_KIND_MICROCONTROLLER);
  EXPECT_EQ(marker.length, program.size());
  EXPECT_EQ(marker.major, 4);
  EXPECT_EQ(marker.minor, 0);
  EXPECT_EQ(marker.patch, 1);
}

TEST(IntelHex, RefusesWhatItCannotRead) {
  // Most rows build their records with hexRecord, whose checksum is right, so that they fail only
  // for the reason in the label. The checksum rows are written out by hand.
  const struct {
    const char* label;
    std::string text;
    // For a wrong checksum the result is the low byte of the record's sum. 01 + AB needs 54 to
    // reach 0x100, so 55 leaves 1 and 53 leaves 255. The gap row gives -2, because the first
    // record ends at address 2 and the next starts at 4.
    int result;
    std::string err;
  } cases[] = {
      {"end record only", kEnd, 0, ""},
      {"text after the end record", lines({kEnd}) + "garbage", 0, ""},
      {"empty data record", lines({hexRecord(0, 0x10, {}), kEnd}), 0,
       "Warning: empty data record at line 1.\n"},
      {"longest record", lines({hexRecord(0, 0, std::vector<uint8_t>(255, 0xA5)), kEnd}), 0, ""},
      {"empty text", "", 1, "Input buffer overflow.\n"},
      {"no end record", lines({hexRecord(0, 0, {1, 2})}), 1, "Input buffer overflow.\n"},
      {"checksum one too high", lines({":01000000AB55", kEnd}), 1, "Invalid checksum at line 1.\n"},
      {"checksum one too low", lines({hexRecord(0, 0, {1}), ":01000000AB53", kEnd}), 255,
       "Invalid checksum at line 2.\n"},
      {"type 2", lines({hexRecord(2, 0, {0x10, 0}), kEnd}), 1,
       "Unsupported Intel Hex record (type:  2) at line 1.\n"},
      {"type 3", lines({hexRecord(3, 0, {0, 0, 0x60, 0}), kEnd}), 1,
       "Unsupported Intel Hex record (type:  3) at line 1.\n"},
      {"type 5", lines({hexRecord(5, 0, {0, 0, 0x60, 0}), kEnd}), 1,
       "Unsupported Intel Hex record (type:  5) at line 1.\n"},
      {"type 6", lines({hexRecord(6, 0, {}), kEnd}), 1, "Invalid Intel Hex record (type:  6) at line 1.\n"},
      {"type 0xAB", lines({hexRecord(0xAB, 0, {}), kEnd}), 1,
       "Invalid Intel Hex record (type: ab) at line 1.\n"},
      {"address record of four bytes", lines({hexRecord(4, 0, {0, 1, 0, 0}), kEnd}), 1,
       "Illegal byte count at line 1.\n"},
      {"gap within a segment", lines({hexRecord(0, 0, {1, 2}), hexRecord(0, 4, {3}), kEnd}), -2,
       "Error: non-linear data records at line 2.\n"},
      {"carriage return and line feed", hexRecord(0, 0, {1}) + "\r\n" + kEnd + "\r\n", 1,
       "Invalid record at line 2.\n"},
      {"no colon", "00000001FF", 1, "Invalid record at line 1.\n"},
      {"not a hex digit", ":0G000001FF", 1, "Invalid record at line 1.\n"},
      {"count beyond the line", lines({":10000000AABB", kEnd}), 1, "Invalid record at line 1.\n"},
      {"record cut by the end of the text", ":00000001F", 1, "Invalid record at line 1.\n"},
      {"over-long line", lines({hexRecord(0, 0, {1, 2, 3}) + std::string(5000, 'A'), kEnd}), 1,
       "Invalid record at line 2.\n"},
      {"line of 100000 characters", ":" + std::string(100000, 'Z'), 1, "Invalid record at line 1.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const Parsed parsed = parse(c.text);
    EXPECT_EQ(parsed.result, c.result);
    EXPECT_EQ(parsed.err, c.err);
  }
}

TEST(IntelHex, AddressRecordsStartSegmentsWithoutLeavingEmptyOnes) {
  // The repeated address record must not add an empty segment. 0x0001 as upper half and 0x0010
  // give 0x10010; the record at 0x0014 follows on directly, so five bytes end at 0x10015. The
  // upper half 0x1234 then opens the second segment at 0x1234FFFE.
  const Parsed parsed = parse(
      lines({hexRecord(4, 0, {0x00, 0x01}), hexRecord(4, 0, {0x00, 0x01}), hexRecord(0, 0x0010, {1, 2, 3, 4}),
             hexRecord(0, 0x0014, {5}), hexRecord(4, 0, {0x12, 0x34}), hexRecord(0, 0xFFFE, {6, 7}), kEnd}));
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  ASSERT_EQ(parsed.segments.size(), 2u);
  EXPECT_EQ(parsed.segments[0].start, 0x10010u);
  EXPECT_EQ(parsed.segments[0].end, 0x10015u);
  EXPECT_EQ(parsed.segments[0].data, (std::vector<uint8_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(parsed.segments[1].start, 0x1234FFFEu);
  EXPECT_EQ(parsed.segments[1].data, (std::vector<uint8_t>{6, 7}));
}

TEST(IntelHex, SegmentsGrowBeyondTheirFirstBuffer) {
  std::string text;
  std::vector<uint8_t> expected;
  // 600 records of 16 bytes make 9600 bytes, which still lie within one 64 KB page, so no address
  // record is needed and a single segment must hold them all. The factor 7 makes neighbouring
  // records differ, so a block lost or doubled while the buffer grows would show.
  for (unsigned record = 0; record < 600; ++record) {
    std::vector<uint8_t> data(16);
    for (unsigned i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(record * 7 + i);
    text += hexRecord(0, 0x100 + record * 16, data) + "\n";
    expected.insert(expected.end(), data.begin(), data.end());
  }
  const Parsed parsed = parse(text + kEnd);
  ASSERT_EQ(parsed.result, 0) << parsed.err;
  ASSERT_EQ(parsed.segments.size(), 1u);
  EXPECT_EQ(parsed.segments[0].start, 0x100u);
  EXPECT_EQ(parsed.segments[0].data, expected);
}

TEST(IntelHex, RecordsPastTheAddressSpaceAreRefused) {
  // 0xFFFFFFF0 plus 16 bytes gives an end of 2^32, which a 32-bit end address cannot hold. The
  // second record is refused for that, and the third is not reached.
  const Parsed parsed =
      parse(lines({hexRecord(4, 0, {0xFF, 0xFF}), hexRecord(0, 0xFFF0, std::vector<uint8_t>(16, 1)),
                   hexRecord(0, 0x0000, {2}), kEnd}));
  EXPECT_EQ(parsed.result, 1);
  EXPECT_EQ(parsed.err, "Invalid record at line 2.\n");
}

TEST(IntelHex, NullArguments) {
  // A missing place for the result is an error of its own, -1, while freeing a null pointer or an
  // empty list does nothing.
  EXPECT_EQ(ihex_parse(nullptr, ":00000001FF", 11), -1);
  ihex_free(nullptr);
  ihex_image* image = nullptr;
  ihex_free(&image);
  EXPECT_EQ(image, nullptr);
}

}  // namespace
