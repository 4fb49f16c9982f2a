#pragma once
/* Text from outside (files, box replies, datagrams, file names) checked as
 * well-formed UTF-8 where it enters: no lone continuation bytes, no overlong
 * forms, no surrogates, nothing above U+10FFFF and no sequence cut short at
 * the end of its bytes. A zero byte counts as a character. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The byte that stands for each byte a repair replaces. */
enum { BASE_UTF8_REPLACEMENT = '?' };

/* Nonzero when the `length` bytes at `text` are well-formed UTF-8. */
int base_utf8_valid(const char* text, size_t length);

/* Replaces in place each of the `length` bytes at `text` that is not part of
 * a well-formed sequence with BASE_UTF8_REPLACEMENT, so the length stays;
 * returns how many bytes were replaced (0: the text was well-formed). */
size_t base_utf8_repair(char* text, size_t length);

#ifdef __cplusplus
}
#endif
