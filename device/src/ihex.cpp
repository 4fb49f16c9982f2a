/*
 * Parses Intel Hex text into a linked list of segments, each a contiguous block of bytes with its
 * start and end address. ihex_parse checks one record after another and lets appendData extend the
 * last segment; an extended linear address record sets the upper 16 address bits and opens a new
 * segment unless the last is still empty. Only an end-of-file record makes the parse succeed.
 * Whatever the result, the caller owns the list and releases it with ihex_free.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "voq_ihex.h"

namespace {

enum RecordType : uint32_t { kData = 0, kEndOfFile = 1, kExtendedLinearAddress = 4, kLastKnownType = 5 };

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reads `digits` hex digits at text[at]; false when the text ends first or
// a character is not a hex digit. Never reads at or past `length`.
bool readHex(const char* text, size_t length, size_t at, int digits, uint32_t* value) {
  // Subtracting only after the first test keeps length - at from wrapping around.
  if (at > length || length - at < static_cast<size_t>(digits)) return false;
  uint32_t v = 0;
  for (int i = 0; i < digits; ++i) {
    const int d = hexValue(text[at + static_cast<size_t>(i)]);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  *value = v;
  return true;
}

// The data buffer is not cleared; only the bytes between start and end hold content.
ihex_image* newSegment() {
  auto* segment = static_cast<ihex_image*>(std::calloc(1, sizeof(ihex_image)));
  if (!segment) return nullptr;
  segment->data = static_cast<uint8_t*>(std::malloc(IHEX_SEGMENT_STEP));
  if (!segment->data) {
    std::free(segment);
    return nullptr;
  }
  segment->capacity = IHEX_SEGMENT_STEP;
  return segment;
}

bool isEmpty(const ihex_image* segment) { return segment->end == segment->start; }

// Appends one data record to the last segment.
int appendData(ihex_image* segment, uint32_t address, const uint8_t* data, uint32_t count, int line) {
  // Keeps end within 32 bits. 0xFFFFFFF0 with 16 bytes would wrap end to 0 and break every size
  // computed as end - start.
  if (static_cast<uint64_t>(address) + count > UINT32_MAX) {
    std::fprintf(stderr, "Invalid record at line %d.\n", line);
    return 1;
  }
  // Data within a segment must follow without a gap, since only one start address is kept. A jump
  // is possible only after an extended linear address record.
  if (!isEmpty(segment) && segment->end != address) {
    std::fprintf(stderr, "Error: non-linear data records at line %d.\n", line);
    return -2;
  }
  // The first data record fixes the start, replacing the address set when the segment was opened.
  if (isEmpty(segment)) segment->start = segment->end = address;
  const uint64_t needed = static_cast<uint64_t>(segment->end - segment->start) + count;
  if (needed > segment->capacity) {
    // Rounds up to a whole number of steps above the need: exactly two steps needed gives three,
    // so the next record rarely reallocates.
    const uint64_t capacity = (needed + IHEX_SEGMENT_STEP) / IHEX_SEGMENT_STEP * IHEX_SEGMENT_STEP;
    auto* grown = static_cast<uint8_t*>(std::realloc(segment->data, capacity));
    // On failure realloc leaves the old buffer alive and segment->data still points to it, so
    // ihex_free can release it.
    if (!grown) {
      std::fprintf(stderr, "Error: could not append data record at line %d.\n", line);
      return -1;
    }
    segment->data = grown;
    segment->capacity = static_cast<uint32_t>(capacity);
  }
  std::memcpy(segment->data + (segment->end - segment->start), data, count);
  segment->end += count;
  return 0;
}

}  // namespace

extern "C" {

int ihex_parse(ihex_image** image, const char* text, size_t length) {
  if (!image) return -1;
  *image = newSegment();
  if (!*image) {
    std::fputs("Error: memory allocation failed.\n", stderr);
    return 1;
  }
  // Null text is treated like empty text and ends in the error below the loop.
  if (!text) length = 0;
  ihex_image* last = *image;
  uint32_t upper = 0;
  int line = 1;
  for (size_t at = 0; at < length; ++line) {
    uint32_t count = 0, address = 0, type = 0;
    if (text[at] != ':' || !readHex(text, length, at + 1, 2, &count) ||
        !readHex(text, length, at + 3, 4, &address) || !readHex(text, length, at + 7, 2, &type)) {
      std::fprintf(stderr, "Invalid record at line %d.\n", line);
      return 1;
    }
    // The data and checksum digits are read with the record's own count,
    // never past the text, so an over-long or cut line cannot overrun.
    uint8_t data[IHEX_MAX_DATA];
    // Sums the header bytes, with the 16-bit address as two. For ":00000001FF" this gives 1, the
    // checksum adds 0xFF, and the low byte of 0x100 is 0.
    uint32_t sum = count + (address >> 8) + (address & 0xFF) + type;
    uint32_t value = 0;
    // Runs once more than there are data bytes: the last value is the checksum, which is summed
    // but not stored.
    for (uint32_t i = 0; i <= count; ++i) {
      if (!readHex(text, length, at + 9 + 2 * i, 2, &value)) {
        std::fprintf(stderr, "Invalid record at line %d.\n", line);
        return 1;
      }
      if (i < count) data[i] = static_cast<uint8_t>(value);
      sum += value;
    }
    const int residue = static_cast<int>(sum & 0xFF);
    if (residue != 0) {
      std::fprintf(stderr, "Invalid checksum at line %d.\n", line);
      // The error code is the residue itself, from 1 to 255, so it can equal other codes of this
      // parser.
      return residue;
    }
    if (type > kLastKnownType) {
      std::fprintf(stderr, "Invalid Intel Hex record (type: %2x) at line %d.\n", type, line);
      return 1;
    }
    // Text after this record is not looked at.
    if (type == kEndOfFile) return 0;
    if (type == kData) {
      if (count == 0) {
        std::fprintf(stderr, "Warning: empty data record at line %d.\n", line);
      } else {
        const int appended = appendData(last, upper | address, data, count, line);
        if (appended != 0) return appended;
      }
    } else if (type == kExtendedLinearAddress) {
      if (count != 2) {
        std::fprintf(stderr, "Illegal byte count at line %d.\n", line);
        return 1;
      }
      // An empty last segment is reused, so address records in a row leave no empty segments
      // between them.
      if (!isEmpty(last)) {
        ihex_image* next = newSegment();
        if (!next) {
          std::fputs("Error: memory allocation failed.\n", stderr);
          return 1;
        }
        last->next = next;
        last = next;
      }
      // Data bytes 0x1D and 0x00 give 0x1D000000; later data records add their 16-bit address to
      // it.
      upper = static_cast<uint32_t>(data[0]) << 24 | static_cast<uint32_t>(data[1]) << 16;
      last->start = last->end = upper;
    } else {
      std::fprintf(stderr, "Unsupported Intel Hex record (type: %2x) at line %d.\n", type, line);
      return 1;
    }
    // Colon, 8 header digits, 2 checksum digits and one line-end character make 12, plus two
    // digits per data byte. The line end must therefore be a single character, and no blank line
    // may come between records.
    at += 12 + 2 * static_cast<size_t>(count);
  }
  // The text ran out without an end-of-file record.
  std::fputs("Input buffer overflow.\n", stderr);
  return 1;
}

// Accepts a null list and clears the caller's pointer, so a second call does nothing.
void ihex_free(ihex_image** image) {
  if (!image) return;
  for (ihex_image* segment = *image; segment;) {
    ihex_image* next = segment->next;
    std::free(segment->data);
    std::free(segment);
    segment = next;
  }
  *image = nullptr;
}

}  // extern "C"
