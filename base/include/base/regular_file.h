#pragma once
/* Opening and reading a file the user or the system hands the programs. Only
 * a regular file is opened (symbolic links are followed): a FIFO would wait
 * for a writer and a device such as /dev/zero never ends. The check itself
 * never waits: the file is opened without blocking, checked, and made
 * blocking only then. A whole read takes the bytes from the descriptor that
 * was checked, once, and never more than its bound: every reader of such a
 * file goes through here, and says why it refused one in the words of
 * base_file_refusal_text. */

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { BASE_NOT_REGULAR_FILE = -2 };

/* A descriptor open for reading (close-on-exec) on the regular file at path;
 * -1 with errno when it cannot be opened, BASE_NOT_REGULAR_FILE (nothing left
 * open) when it is something else: a folder, a FIFO, a device or a socket. */
int base_regular_file_open(const char* path);

/* The same as a stdio stream with mode "r" or "rb"; null when the file cannot
 * be opened or is not a regular file. */
FILE* base_regular_file_fopen(const char* path, const char* mode);

/* What became of a whole read. */
typedef enum base_file_read_result {
  BASE_FILE_READ_OK = 0,
  BASE_FILE_READ_ABSENT,      /* nothing at the path (ENOENT, ENOTDIR) */
  BASE_FILE_READ_UNREADABLE,  /* it cannot be opened or read: error holds errno */
  BASE_FILE_READ_NOT_REGULAR, /* a folder, a FIFO, a device or a socket */
  BASE_FILE_READ_TOO_LARGE,   /* it holds more than the bound */
  BASE_FILE_READ_NO_MEMORY    /* the bytes could not be held */
} base_file_read_result;

/* The bytes of a whole read: size bytes and a terminating 0 that is not
 * counted (so a text reader may take data as a C string up to its first 0). */
typedef struct base_file_bytes {
  char* data; /* null until read; free with base_file_bytes_free */
  size_t size;
  int error; /* errno, with BASE_FILE_READ_UNREADABLE */
} base_file_bytes;

/* Reads the whole regular file at path into bytes (which it clears first):
 * opened as base_regular_file_open opens it, read from that descriptor
 * only, and refused as too large when its size or what it yields is over
 * max_bytes (at most max_bytes + 1 bytes are ever read, so a file that grows
 * meanwhile is refused too). Time and memory grow with the bytes read only.
 * On any result but BASE_FILE_READ_OK, bytes->data is null. */
base_file_read_result base_regular_file_read(const char* path, size_t max_bytes, base_file_bytes* bytes);

/* The same from a descriptor open for reading (base_regular_file_open's);
 * it stays open. */
base_file_read_result base_regular_file_read_fd(int fd, size_t max_bytes, base_file_bytes* bytes);

void base_file_bytes_free(base_file_bytes* bytes);

/* Why a file was refused, as the end of a sentence that begins with its name:
 * "is not a regular file", "is too large (over 4 MB)", "could not be read
 * (Permission denied)", "is not there", "could not be read: not enough
 * memory"; empty for BASE_FILE_READ_OK. error is the errno of an unreadable
 * file, max_bytes the bound of one too large. Always terminated within
 * size bytes. */
void base_file_refusal_text(base_file_read_result result, int error, size_t max_bytes, char* text,
                            size_t size);

/* A bound as people say it, in the largest unit that holds it whole: "4 MB",
 * "1536 KB", "300 bytes" (1 KB = 1024 bytes). Always terminated within size
 * bytes. */
void base_byte_count_text(size_t bytes, char* text, size_t size);

#ifdef __cplusplus
}
#endif
