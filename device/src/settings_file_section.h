#pragma once
// One section of a settings file being written: its keys are collected in a
// dictionary and reach the file, after the comment block, only when every
// key was stored.

#include <functional>

#include "settings_file_internal.h"
#include "voq_result.h"

namespace voq {

// A list value built item by item in 256 characters; a list that does not
// fit, or an item without a word, fails.
class ListText {
 public:
  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // The word left-justified in `width` characters and a space.
  void addWord(int width, const WordTable& table, int index);
  bool fits() const { return fits_; }
  const char* text() const { return text_; }

 private:
  char text_[256] = {};
  size_t length_ = 0;
  bool fits_ = true;
};

class Section {
 public:
  explicit Section(const char* name);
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

  // Fails the section (a count beyond the record).
  void fail() {
    if (result_ == 0) result_ = -1;
  }

  // Prints the comment block and the section when every key was stored;
  // the result of the section.
  int write(FILE* file, const std::function<void(FILE*)>& comment);

 private:
  const char* name_;
  dictionary* dict_;
  int result_ = 0;
};

}  // namespace voq
