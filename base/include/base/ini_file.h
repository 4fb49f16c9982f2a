#pragma once
/* Text in the ini form of the settings and project files, parsed once, in
 * time and memory that grow with its size only, into a table that finds a
 * key at once. It takes the text exactly as iniparser 4.1's iniparser_load
 * takes a file (the writers still write with iniparser):
 * - Lines are read in pieces of at most 1023 bytes; a line longer than
 *   that, or one with a zero byte inside, is refused as too long. A line
 *   that ends in '\' (blanks after it aside) goes on with the next one.
 * - Blanks around a line are dropped; an empty line, or one that starts
 *   with ';' or '#', is skipped; so is a line of one byte that is not ended.
 * - "[name]" starts a section (its name without blanks, in lower case; a
 *   line "[]..." names the section before it again, cut to the line's
 *   length less one) and is an entry without value; keys before the first
 *   section belong to the section "".
 * - "key = value" sets "section:key", the key without blanks and in lower
 *   case: a value in double or single quotes is what lies between them (up
 *   to the closing quote or the line's end); any other value ends before
 *   ';' or '#' and loses its blanks, and "" or '' is empty. A later line
 *   with the same key replaces its value, a section line its value too.
 * - Any other line is not a setting: the text is then refused, after all
 *   of it was read.
 * Lower case is ASCII's (iniparser's tolower in the C and UTF-8 locales). */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct base_ini_file base_ini_file;

typedef enum base_ini_result {
  BASE_INI_OK = 0,
  BASE_INI_NOT_SETTINGS, /* lines that are not settings */
  BASE_INI_LINE_TOO_LONG,
  BASE_INI_TOO_MANY_ENTRIES, /* more keys and sections than the caller allows */
  BASE_INI_NO_MEMORY         /* the table could not be held (or the text is over 256 MB) */
} base_ini_result;

/* Why a text was refused. */
typedef struct base_ini_problem {
  base_ini_result result;
  int line;      /* the first line not a setting, the line too long, or the
                    line of the entry too many (from 1) */
  int bad_lines; /* how many lines are not settings */
  char text[64]; /* the first line not a setting as read (blanks at its end
                    dropped): its first 63 bytes, terminated */
} base_ini_problem;

/* Parses size bytes of text, which may hold at most max_entries entries
 * (keys and sections). BASE_INI_OK with *file set (free it with
 * base_ini_free); otherwise *file is null and problem (when not null) says
 * why. Time and memory grow with size and max_entries only: the table is
 * made once, for every line of the text up to max_entries. */
base_ini_result base_ini_parse(const char* text, size_t size, size_t max_entries, base_ini_file** file,
                               base_ini_problem* problem);

/* The value of key ("section:name", looked up in lower case as iniparser's
 * getstring looks it up); null when the key is missing or is a section
 * line. */
const char* base_ini_get(const base_ini_file* file, const char* key);

/* Whether the text has the entry: a key with a value, or a section. */
int base_ini_has(const base_ini_file* file, const char* key);

/* How many entries (keys and sections) the text holds. */
size_t base_ini_count(const base_ini_file* file);

void base_ini_free(base_ini_file* file);

#ifdef __cplusplus
}

#include <memory>

namespace base {
struct IniFileFree {
  void operator()(base_ini_file* file) const { base_ini_free(file); }
};
using IniFilePtr = std::unique_ptr<base_ini_file, IniFileFree>;
}  // namespace base
#endif
