#pragma once
/* Where the programs keep per-user files.
 *
 * Preferences: $XDG_CONFIG_HOME/Kestrova, or ~/.config/Kestrova when
 * XDG_CONFIG_HOME is unset or empty.
 * Temporary files with fixed names: $TMPDIR/kestrova-<uid> (TMPDIR defaults to
 * /tmp), a folder created with mode 0700. A folder there that is not a real
 * directory, belongs to another user or is open to others is refused.
 *
 * Both are read from the environment at every call, so tests redirect them by
 * setting XDG_CONFIG_HOME and TMPDIR. */

#include <stddef.h>
#include <stdio.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Writes the preferences folder into buf (creating it with mode 0700 when
 * missing). Returns 0, or -1 with a line on stderr. */
int base_config_dir(char* buf, size_t size);

/* Writes the per-user temporary folder into buf, creating and checking it.
 * Returns 0, or -1 with a line on stderr ("Error: ...") and errno telling
 * why (EACCES for a folder that is not this user's private one). */
int base_temp_dir(char* buf, size_t size);

/* Opens the file `name` (a plain name, no '/') in the per-user temporary folder
 * without following symbolic links. flags as for open(2); O_NOFOLLOW and
 * O_CLOEXEC are added. Returns the descriptor, or -1 with errno. */
int base_temp_open(const char* name, int flags, mode_t mode);

/* The same as a stdio stream; mode "r", "w" or "a" (optionally with "b" and
 * "+"), and only for a regular file: anything else (a FIFO, a device, a
 * folder) fails at once with EINVAL. */
FILE* base_temp_fopen(const char* name, const char* mode);

#ifdef __cplusplus
}
#endif
