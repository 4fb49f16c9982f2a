/*
 * Walks a byte buffer one UTF-8 sequence at a time, either to stop at the first malformed one or
 * to overwrite each malformed byte in place, so the buffer's length never changes.
 */
#include "base/utf8.h"

#include <utf8proc.h>

namespace {

// The length of the well-formed sequence at `text`, or 0.
size_t sequenceLength(const char* text, size_t remaining) {
  utf8proc_int32_t codePoint = 0;
  const utf8proc_ssize_t length = utf8proc_iterate(reinterpret_cast<const utf8proc_uint8_t*>(text),
                                                   static_cast<utf8proc_ssize_t>(remaining), &codePoint);
  return length > 0 ? static_cast<size_t>(length) : 0;
}

}  // namespace

extern "C" {

int base_utf8_valid(const char* text, size_t length) {
  for (size_t i = 0; i < length;) {
    const size_t sequence = sequenceLength(text + i, length - i);
    if (sequence == 0) return 0;
    i += sequence;
  }
  return 1;
}

size_t base_utf8_repair(char* text, size_t length) {
  size_t replaced = 0;
  for (size_t i = 0; i < length;) {
    const size_t sequence = sequenceLength(text + i, length - i);
    if (sequence > 0) {
      i += sequence;
    } else {
      // Only one byte is passed over, so the rest is checked afresh: in E2 82 41 two bytes are
      // replaced and 41 stays.
      text[i++] = BASE_UTF8_REPLACEMENT;
      ++replaced;
    }
  }
  return replaced;
}

}  // extern "C"
