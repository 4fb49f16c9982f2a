#pragma once
/* Opening a file the user chose, for reading. Only a regular file is opened
 * (symbolic links are followed): a FIFO would wait for a writer and a device
 * such as /dev/zero never ends. The check itself never waits: the file is
 * opened without blocking, checked, and made blocking only then. */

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

#ifdef __cplusplus
}
#endif
