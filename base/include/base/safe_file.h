#pragma once
/* Saving a file without risking the old one: everything is written to a
 * temporary file in the target's folder, which replaces the target only when
 * it was written and closed without error. On failure the temporary file is
 * removed and the old file stays. A target that is a symbolic link (or a
 * chain of them) stays: the file it names is the one replaced, from a
 * temporary file in that file's folder. Files that belong together (a
 * project and its recordings) are committed as one group: every target
 * changes, or none. */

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

/* A target that a failed group commit could not put back as it was. */
typedef struct base_safe_file_unrestored {
  char target[PATH_MAX];
  /* The file beside it that holds the target's old content; empty when the
   * target had none, and the failed commit's new file stays there. */
  char old_content[PATH_MAX];
} base_safe_file_unrestored;

/* Creates the temporary file beside target (beside the file it names, for
 * a symbolic link; file->target is that file). Returns 0, or -1 (fp is null)
 * with errno telling why (ELOOP for links without end). */
int base_safe_file_open(base_safe_file* file, const char* target);

/* Flushes, syncs and closes the temporary file and renames it over the target.
 * Returns 0, or -1 after removing the temporary file (the target is unchanged)
 * with errno telling why. */
int base_safe_file_commit(base_safe_file* file);

/* Commits the files (count of them, each open) and removes the paths in
 * removals (a path that is not there, or is a folder, is left alone) as one
 * change: the files in their order, each renamed over its target, then the
 * removals. Until the last step every old file keeps its name and gets a
 * second one beside it (a hard link; a synced copy where the file system
 * refuses hard links), so that a crash at any step leaves each target there
 * with its old or its new content, and a removal there or gone; the second
 * names (target.XXXXXX) then remain too. When a step fails, the steps done
 * are put back, newest first, by renaming each second name over its target.
 * Returns 0; or -1 with every target and removal as it was, every temporary
 * file and second name removed and errno telling why the first step failed;
 * or -2 when some could not be put back: those are listed in unrestored
 * (null, or room for count + removal_count records), *unrestored_count of
 * them, each with the file that now holds its old content. */
int base_safe_file_commit_group(base_safe_file* const* files, size_t count, const char* const* removals,
                                size_t removal_count, base_safe_file_unrestored* unrestored,
                                size_t* unrestored_count);

/* Closes and removes the temporary file; the target is unchanged. */
void base_safe_file_abort(base_safe_file* file);

/* Test seam: when set, every commit calls it before each step that can
 * fail, with the step and the target's path. The steps: "close" (flush,
 * sync and close a temporary file); "set aside" (give an old target or a
 * removal its second name; the result stands for the hard link's, so that
 * EPERM makes the commit copy the file instead); "replace" (rename a
 * temporary file over its target); "remove" (remove a removal); "put back"
 * (after a failure, rename the second name over its target, or remove a
 * new file where there was none). A nonzero result fails that step with it
 * as errno. Null removes it. */
typedef int (*base_safe_file_fault)(const char* step, const char* target);
void base_safe_file_set_fault(base_safe_file_fault fault);

#ifdef __cplusplus
}
#endif
