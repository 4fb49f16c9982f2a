#pragma once
// Walking the keys of an ini dump. Each section of a file is one function
// template that names its keys in order, each with its form and its rule
// for reading; run with an IniWriter it writes the section, run with an
// IniReader it reads the section back. The writer sees the record as const
// and the reader as writable, so one function is the key table of both.
//
// Forms follow the field's type: int32_t and uint32_t "%d", float "%f",
// uint64_t "%llu", a name slot its text. Keys are given without their
// section; the writer keeps their case, the reader matches them without
// regard to case.

#include <iniparser/iniparser.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "project_state.h"

namespace projectfile {

// The readers' mark of a missing value: a required key that is missing or
// holds this value fails the reading and leaves the mark in its field.
constexpr int kMissingMark = -1000;

// A key, or a default name, printed from a pattern and its indices.
class Text {
 public:
  Text(const char* format, ...) __attribute__((format(printf, 2, 3)));
  operator const char*() const { return text_; }

 private:
  char text_[64];
};

// The dictionary functions of the writer; tests replace them to make the
// creation or an insertion fail.
struct DictionaryFunctions {
  dictionary* (*create)(size_t slots);
  int (*set)(dictionary* dict, const char* key, const char* value);
};
extern DictionaryFunctions dictionaryFunctions;

template <class T>
struct Same {
  using type = T;
};
// A default takes the field's type instead of deciding it.
template <class T>
using Default = typename Same<T>::type;

struct DictionaryFree {
  void operator()(dictionary* dict) const { dictionary_del(dict); }
};
using Dictionary = std::unique_ptr<dictionary, DictionaryFree>;

// Collects one dump: the sections and keys in the order they are named. The
// stream sees nothing unless every key was stored.
class IniWriter {
 public:
  static constexpr bool reading = false;

  IniWriter();

  void section(const char* name);

  // The reading rules, see IniReader; each returns true here.
  template <class T>
  bool value(const char* key, const T& x, Default<T>) {
    return put(key, x);
  }
  template <class T>
  bool unmarked(const char* key, const T& x, Default<T>) {
    return put(key, x);
  }
  template <class T>
  bool required(const char* key, const T& x) {
    return put(key, x);
  }
  template <class T>
  bool kept(const char* key, const T& x) {
    return put(key, x);
  }
  bool boolean(const char* key, const int32_t& x) { return put(key, x); }
  bool name(const char* key, const char (&slot)[PROJECT_NAME_SIZE], const char* fallback = nullptr);
  bool wholeHz(const char* key, const float& hz);
  bool count(const char* key, const int32_t& x, int capacity);
  bool count(const char* key, const int32_t& x, int capacity, int32_t);
  // A key of the writer alone, and one of the reader alone.
  template <class T>
  void written(const char* key, T x) {
    put(key, x);
  }
  template <class T>
  bool extra(const char*, const T&) {
    return false;
  }

  // How many entries of a family to write: `count` when it fits the array
  // of `capacity` entries; else 0, and the dump fails.
  int entries(int count, int capacity);
  void refuse() { fail(); }
  bool failed() const { return result_ != 0; }

  // Dumps the dictionary into the stream: 0; 5 when the dictionary could
  // not be created, 1 when a key could not be stored (nothing written).
  int dump(FILE* file) const;

 private:
  bool put(const char* key, int32_t x);
  bool put(const char* key, uint32_t x);
  bool put(const char* key, float x);
  bool put(const char* key, uint64_t x);
  bool putText(const char* key, const char* text);
  void fail() {
    if (result_ == 0) result_ = 1;
  }

  Dictionary dict_;
  char section_[32] = {};
  int result_ = 0;
};

// Reads the keys of a loaded file into a record.
class IniReader {
 public:
  static constexpr bool reading = true;

  // Loads the file; on failure prints "Error: could not load config file."
  // and every key reads as missing.
  explicit IniReader(const char* path);

  bool loaded() const { return dict_ != nullptr; }
  void section(const char* name);

  // Each returns whether the file gave the value.
  // Missing: the default.
  template <class T>
  bool value(const char* key, T& x, Default<T> otherwise) {
    if (lookup(key, x)) return true;
    x = otherwise;
    return false;
  }
  // Missing or the missing mark: the default.
  template <class T>
  bool unmarked(const char* key, T& x, Default<T> otherwise) {
    if (lookup(key, x) && !isMark(x)) return true;
    x = otherwise;
    return false;
  }
  // Missing or the missing mark: the mark, and the reading fails.
  template <class T>
  bool required(const char* key, T& x) {
    if (lookup(key, x) && !isMark(x)) return true;
    x = static_cast<T>(kMissingMark);
    failed_ = true;
    return false;
  }
  // Missing: the field keeps its value.
  template <class T>
  bool kept(const char* key, T& x) {
    return lookup(key, x);
  }
  // Required 0 or 1 by the first character (0 F N f n, 1 T Y t y); any
  // other value counts as missing.
  bool boolean(const char* key, int32_t& x);
  // At most 24 characters, cut at ";" or "#" by the loader. Missing: the
  // fallback, or without one the reading fails.
  bool name(const char* key, char (&slot)[PROJECT_NAME_SIZE], const char* fallback = nullptr);
  // Written as a whole number, read as a real; required.
  bool wholeHz(const char* key, float& hz) { return required(key, hz); }
  // A count of entries of an array with `capacity` entries, required or
  // with a default. A count outside 0..capacity is not stored and refuses
  // the file.
  bool count(const char* key, int32_t& x, int capacity);
  bool count(const char* key, int32_t& x, int capacity, int32_t otherwise);
  template <class T>
  void written(const char*, T) {}
  template <class T>
  bool extra(const char* key, T& x) {
    return lookup(key, x);
  }

  // How many entries of a family to read: `count`; 0 once a required key
  // was missing; 0 and the file refused when `count` does not fit the array.
  int entries(int count, int capacity);
  void refuse() { refused_ = true; }
  // A required value is missing or invalid.
  void fail() { failed_ = true; }
  // A required key was missing, or the file was refused.
  bool failed() const { return failed_ || refused_; }
  bool refused() const { return refused_; }

 private:
  const char* text(const char* key) const;
  template <class T>
  bool lookup(const char* key, T& x) {
    const char* found = text(key);
    if (found) x = parse(found, x);
    return found != nullptr;
  }
  static int32_t parse(const char* text, int32_t);
  static uint32_t parse(const char* text, uint32_t);
  static float parse(const char* text, float);
  static uint64_t parse(const char* text, uint64_t);
  template <class T>
  static bool isMark(T x) {
    return x == static_cast<T>(kMissingMark);
  }

  Dictionary dict_;
  char section_[32] = {};
  bool failed_ = false;
  bool refused_ = false;
};

}  // namespace projectfile
