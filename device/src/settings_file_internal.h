#pragma once
// Building blocks of the settings-file writers and readers: the choice
// words, key formatting, and the value readers on a parsed file
// (base/ini_file.h).

#include <iniparser/iniparser.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "voq_records.h"

namespace voq {

// ---- Choice words: the index is the record's value, the word the file's.

struct WordTable {
  const char* const* words;
  int count;
  // The word of an index, or null outside the table.
  const char* word(int index) const { return index >= 0 && index < count ? words[index] : nullptr; }
};

extern const WordTable kSwitchWords;
extern const WordTable kLimiterWords;
extern const WordTable kPolarityWords;
extern const WordTable kSpeakerSizeWords;
extern const WordTable kXoverOrderWords;
extern const WordTable kPhonoWords;     // format 5
extern const WordTable kPhonoWordsOld;  // formats 3 and 4: the first two
extern const WordTable kAnalogFilterWords;
extern const WordTable kUsbClassWords;
extern const WordTable kPresetWords;
extern const WordTable kHdmiShowWords;
extern const WordTable kLineLevelWords;
extern const WordTable kEqTypeWords;

using NameFunction = const char* (*)(unsigned);

// Index of the word equal to text (case counts), or -1.
int voq_config_choice_index(const char* text, const WordTable& table);
// First index in first..end-1 whose name equals text, or -1.
int voq_config_choice_index(const char* text, NameFunction name, int first, int end);

// Makes every name of the record legal for the box (voq_sanitize_name);
// true when one changed.
bool sanitizeNames(voq_setup& setup);
bool sanitizeNames(voq_inputs& inputs);
bool sanitizeNames(voq_presets& presets);

// ---- Writing

// The label, the words joined by " | " and a line feed.
void voq_config_write_choices(FILE* file, const char* label, const WordTable& table);
void voq_config_write_choices(FILE* file, const char* label, NameFunction name, int first, int end);

// Comment blocks in front of the sections.
void writeControlComment(FILE* file);
void writeSetupComment(FILE* file);
void writeInputsComment(FILE* file, int model_code);
void writePresetsComment(FILE* file);
void writeCalibrationComment(FILE* file);

// ---- Messages

// Prints a message on standard error and hands it to the calling thread's
// sink (voq_config_set_message_sink).
void reportFileMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Why a file could not be parsed, in this library's words: the line too
// long, or the first line that is not a setting, with its number and a
// printable excerpt, and how many more follow.
void reportParseProblem(const base_ini_problem& problem);
// At most `limit` characters of the text for a message: bytes outside
// printable ASCII become '?', and "..." marks a cut.
std::string printableExcerpt(const char* text, size_t limit);

// While it lives, this thread's messages are dropped: a loader that loads
// another section of the same file for its own use repeats none of its
// warnings.
class QuietMessages {
 public:
  QuietMessages();
  ~QuietMessages();
  QuietMessages(const QuietMessages&) = delete;
  QuietMessages& operator=(const QuietMessages&) = delete;

 private:
  bool wasQuiet_;
};

// ---- Reading

// The keys (section:name) whose values a reader could not take as the file
// holds them: text of another kind, a number beyond its field, a list of
// the wrong length, a count held to its record. Each key is kept once.
class ReplacedKeys {
 public:
  // `announced`: the reader named the replacement in a warning of its own.
  void add(const char* key, bool announced = false);
  bool any() const { return !keys_.empty(); }
  // Null when the key (compared without regard to case) was not added.
  const bool* announced(const char* key) const;

 private:
  struct Entry {
    std::string key;
    bool announced;
  };
  std::vector<Entry> keys_;
};

// The keys (section:name) that make a section unusable: missing, or holding
// text the reader cannot take (a word the field does not know, a number no
// field of the record takes, a list of the wrong length). Each key is kept
// once, in the order the reader met them.
class RefusedKeys {
 public:
  // Adds the key unless `usable`; hands back `usable`.
  bool check(const char* key, bool usable);
  const std::vector<std::string>& keys() const { return keys_; }

 private:
  std::vector<std::string> keys_;
};

// Whether the file has a version section.
bool hasVersionSection(const base_ini_file* dict);

// version:file_format, 0 when absent or no integer.
int voq_config_get_file_format(const base_ini_file* dict);

// The model of the version section (see voq_config_read_version); 0 when
// the name is not known.
int readModel(const base_ini_file* dict);
// The model as the version section writes it; empty when it has none.
const char* readModelName(const base_ini_file* dict);

// True when the file holds the key with a value.
bool hasKey(const base_ini_file* dict, const char* key);

// Value readers; a key is section:name, compared without regard to case.
// A key present without value (a section line) counts as missing. Text that
// is no value of the field's kind (not wholly a number of it, a word the
// field does not know, an empty text) leaves the field as it holds it (the
// defaults, when a loader reads) and adds the key to `replaced`.

// An integer in base 10, the whole text ("010" is ten; "0x10" and "12x"
// are no integers); one beyond the int range is held to it and adds the key
// to `replaced`; `missing` when the key is missing.
void readInteger(const base_ini_file* dict, const char* key, int& field, int missing, ReplacedKeys& replaced);
// An output mask: as the writers write it ("0x" and hexadecimal digits) or
// an integer as readInteger reads it.
void readMask(const base_ini_file* dict, const char* key, int& field, int missing, ReplacedKeys& replaced);
// A decimal number; one beyond the float range is held to it and adds the
// key to `replaced`; `missing` when the key is missing.
void readNumber(const base_ini_file* dict, const char* key, float& field, float missing,
                ReplacedKeys& replaced);
// The index of the word, or -1 for a missing key or an unknown word.
int readWord(const base_ini_file* dict, const char* key, const WordTable& table);
// The index in 0..count-1 whose name the value is, or -1.
int readWord(const base_ini_file* dict, const char* key, NameFunction name, int count);
// A word the field may lack: `otherwise` for a missing key, and also for an
// unknown word, which adds the key to `replaced`.
int readOptionalWord(const base_ini_file* dict, const char* key, const WordTable& table, int otherwise,
                     ReplacedKeys& replaced);
// The first 14 characters, terminated, into name[size]; false when missing.
// A longer name is cut with a warning that names it, and the key is added
// to `replaced` as announced.
bool readName(const base_ini_file* dict, const char* key, char* name, size_t size, ReplacedKeys& replaced);

// Lists: the count, or kListFailed when the key is missing or the list holds
// more than capacity items.
constexpr int kListFailed = -1;
int voq_config_get_choice_list(const base_ini_file* dict, const char* key, const WordTable& table,
                               int* indices, int capacity);
int voq_config_get_float_list(const base_ini_file* dict, const char* key, float* values, int capacity);

// Cells of one output: the count read, or kListFailed when more than 10 are
// asked for, a list is missing or the lists differ in length. The cells
// are stored only when the lists hold `count` items; `refused` gets the
// first list that does not.
int voq_config_read_eq_cells(const base_ini_file* dict, const char* section, const char* list,
                             voq_eq_cell* cells, int count, RefusedKeys& refused);

// Section readers: store what the keys of the file format hold over the
// record; false when a mandatory key is invalid. `replaced` gets the keys
// whose values could not be taken as they are (see the value readers, and
// numbers outside their field's range that were held to it); `refused`
// the mandatory keys that are invalid.
bool readControl(const base_ini_file* dict, voq_control& control, int format, ReplacedKeys& replaced,
                 RefusedKeys& refused);
bool readSetup(const base_ini_file* dict, voq_setup& setup, int format, ReplacedKeys& replaced,
               RefusedKeys& refused);
bool readInputs(const base_ini_file* dict, voq_inputs& inputs, int format, ReplacedKeys& replaced,
                RefusedKeys& refused);
bool readPresets(const base_ini_file* dict, voq_presets& presets, int format, ReplacedKeys& replaced,
                 RefusedKeys& refused);
bool readCalibration(const base_ini_file* dict, voq_calibration& calibration, int format,
                     ReplacedKeys& replaced, RefusedKeys& refused);

// Key text "section:name" in a buffer that lives as long as the object.
class Key {
 public:
  Key(const char* section, const char* name) {
    keep(std::snprintf(text_, sizeof text_, "%s:%s", section, name));
  }
  Key(const char* section, const char* prefix, int number, const char* suffix) {
    keep(std::snprintf(text_, sizeof text_, "%s:%s%d%s", section, prefix, number, suffix));
  }
  operator const char*() const { return text_; }

 private:
  char text_[64];

  // A key too long for the buffer is no key of the file: it matches nothing.
  void keep(int length) {
    if (length < 0 || length >= static_cast<int>(sizeof text_)) text_[0] = '\0';
  }
};

}  // namespace voq
