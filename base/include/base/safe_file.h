#pragma once
/* Saving a file without risking the old one: everything is written to a
 * temporary file in the target's folder, which replaces the target only when
 * it was written and closed without error. On failure the temporary file is
 * removed and the old file stays. */

#include <limits.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct base_safe_file {
  FILE* fp; /* write here between open and commit */
  char target[PATH_MAX];
  char temp[PATH_MAX];
} base_safe_file;

/* Creates the temporary file beside target. Returns 0, or -1 (fp is null)
 * with errno telling why. */
int base_safe_file_open(base_safe_file* file, const char* target);

/* Flushes, syncs and closes the temporary file and renames it over the target.
 * Returns 0, or -1 after removing the temporary file (the target is unchanged)
 * with errno telling why. */
int base_safe_file_commit(base_safe_file* file);

/* Closes and removes the temporary file; the target is unchanged. */
void base_safe_file_abort(base_safe_file* file);

#ifdef __cplusplus
}
#endif
