#pragma once
/* Intel HEX text to a memory image: a list of contiguous segments.
 *
 * Records (one per line, a single line feed between them):
 * ":" count(2) address(4) type(2) data(2 * count) checksum(2), in hex
 * digits; the next record starts 12 + 2 * count characters after the current
 * one. Types: 0 data, 1 end of file, 4 extended linear address. The checksum
 * makes the low byte of the sum of all record bytes 0. */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  IHEX_SEGMENT_STEP = 4096, /* bytes a segment's buffer grows by */
  IHEX_MAX_DATA = 255       /* data bytes of the longest record */
};

/* One contiguous segment; an image is a list of them, the first one the
 * image itself. */
typedef struct ihex_image {
  uint32_t start;    /* address of the first byte */
  uint32_t end;      /* one past the last byte (start = end: empty) */
  uint32_t capacity; /* bytes allocated for data */
  uint8_t* data;     /* data[0] is at address start */
  struct ihex_image* next;
} ihex_image;

/* Parses `length` bytes of text (no terminator needed) into *image, which
 * belongs to the caller afterwards (free it with ihex_free, also after a
 * failure). Diagnostics go to standard error with the 1-based line number.
 * 0 success; -1 no out pointer or a buffer could not be grown; -2 data
 * records not contiguous within a segment; 1 a malformed record, an
 * unsupported type, a bad byte count, no memory or no end record; 1..255 the
 * checksum residue of a record with a bad checksum. */
int ihex_parse(ihex_image** image, const char* text, size_t length);

/* Frees every segment and sets *image to null; null is ignored. */
void ihex_free(ihex_image** image);

#ifdef __cplusplus
}
#endif
