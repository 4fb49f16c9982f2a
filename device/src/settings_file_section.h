#pragma once
// One section of a settings file being written: its keys are collected in a
// dictionary and reach the file, after the comment block, only when every
// key was stored. The loaders collect the same keys to compare records.

#include <functional>
#include <string>
#include <vector>

#include "settings_file_internal.h"
#include "voq_result.h"

namespace voq {

// A list value built item by item; in a file it must fit a line of 256
// characters, and every item needs a word.
class ListText {
 public:
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The word left-justified in `width` characters and a space.
  void addWord(int width, const WordTable& table, int index);
  bool complete() const { return complete_; }
  bool fits() const { return complete_ && text_.size() < kLineLimit; }
  const char* text() const { return text_.c_str(); }
  // The items as added, without their padding.
  const std::vector<std::string>& items() const { return items_; }

 private:
  static constexpr size_t kLineLimit = 256;
  std::string text_;
  std::vector<std::string> items_;
  bool complete_ = true;
};

class Section {
 public:
  // A section for a file fails at the first key that cannot be written. One
  // for a comparison leaves such a key out and keeps the others, and holds
  // the items of a list one per line, whatever their length.
  enum class Use { file, comparison };

  explicit Section(const char* name, Use use = Use::file);
  ~Section();
  Section(const Section&) = delete;
  Section& operator=(const Section&) = delete;

  // Each stores one key of the section; after a failure they do nothing.
  void set(const char* key, const char* format, ...) __attribute__((format(printf, 3, 4)));
  void word(const char* key, const WordTable& table, int index);
  // The name of index 0..count-1.
  void word(const char* key, NameFunction name, int index, int count);
  void name(const char* key, const char* text, size_t size);
  void list(const char* key, const ListText& text);
  // The four lists eq_<output>_... of one output.
  void eqCells(int output, const voq_eq_cell* cells, int count);

  // Fails the section (a count beyond the record); a comparison leaves the
  // key out.
  void fail() {
    if (result_ == 0 && use_ == Use::file) result_ = -1;
  }

  // The keys stored, "section:name", in the order they were stored; the
  // section's own entry has no value.
  const dictionary* keys() const { return dict_; }

  // Prints the comment block and the section when every key was stored;
  // the result of the section.
  int write(FILE* file, const std::function<void(FILE*)>& comment);

 private:
  const char* name_;
  Use use_;
  dictionary* dict_;
  int result_ = 0;
};

// The keys the writer gives each record.
void putKeys(Section& section, const voq_control& control);
void putKeys(Section& section, const voq_setup& setup);
void putKeys(Section& section, const voq_inputs& inputs);
void putKeys(Section& section, const voq_presets& presets);
void putKeys(Section& section, const voq_calibration& calibration);

// Prints the warning of a section whose values were replaced while it
// loaded: its two lines, then for each value the text the file holds and
// the value used (five of them, and how many more). `asRead` and `used` are
// comparison sections of the record before and after its normalisation;
// the keys in `replaced` are named whatever they hold. A list names the
// items that changed, with the file's own text of the item when
// `fileNumbering` (the loader did not move the items), else the value as
// read.
void warnReplaced(const char* section, const base_ini_file* file, const ReplacedKeys& replaced,
                  const Section& asRead, const Section& used, bool fileNumbering);

// Prints why a section cannot be used: "the file has no ... section" when
// it lacks one; else the section's two lines, then each refused key with
// the text the file holds, or that it is missing (five of them, and how
// many more).
void refuseSection(const char* section, const base_ini_file* file, const RefusedKeys& refused);

}  // namespace voq
