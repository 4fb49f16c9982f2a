#pragma once
/* Saving a file without risking the old one: everything is written to a
 * temporary file in the target's folder, which replaces the target only when
 * it was written and closed without error. On failure the temporary file is
 * removed and the old file stays. Files that belong together (a project and
 * its recordings) are committed as one group: every target changes, or none. */

#include <limits.h>
#include <stddef.h>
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

/* Commits the files (count of them, each open) and removes the paths in
 * removals (a path that is not there, or is a folder, is left alone) as one
 * change: the removals first, then the files in their order. Old targets
 * are kept aside until the last replacement, and put back when any step
 * fails. Returns 0, or -1 with every target and removal as it was, every
 * temporary file removed and errno telling why the first step failed. */
int base_safe_file_commit_group(base_safe_file* const* files, size_t count, const char* const* removals,
                                size_t removal_count);

/* Closes and removes the temporary file; the target is unchanged. */
void base_safe_file_abort(base_safe_file* file);

/* Test seam: when set, every commit calls it before each step that can
 * fail, with the step ("close": flush, sync and close a temporary file;
 * "set aside": move an old target or a removal aside; "replace": rename a
 * temporary file over its target) and the target's path. A nonzero result
 * fails that step with it as errno. Null removes it. */
typedef int (*base_safe_file_fault)(const char* step, const char* target);
void base_safe_file_set_fault(base_safe_file_fault fault);

#ifdef __cplusplus
}
#endif
