#pragma once
// Walking the keys of an ini dump. Each section of a file is one function
// template that names its keys in order, each with its form and its rule
// for reading; run with an IniWriter it writes the section, run with an
// IniReader it reads the section back. The writer sees the record as const
// and the reader as writable, so one function is the key table of both.
//
// Forms follow the field's type: int32_t and uint32_t "%d", float "%f",
// uint64_t "%llu", a name slot its text. The reader takes a number only in
// base 10 and only when it is the whole text. Keys are given without their
// section; the writer keeps their case, the reader matches them without
// regard to case.

#include <iniparser/iniparser.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>

#include "project_file.h"
#include "project_state.h"

namespace projectfile {

// The readers' mark of a missing value: a required key that is missing or
// holds this value fails the reading and leaves the mark in its field.
constexpr int kMissingMark = -1000;

// What a key's control or field can hold, and what becomes of a value read
// outside it: held to the nearer end, replaced by the key's default or by a
// fallback, or the file is refused. A level may have a mark above its range
// (`fallback` is where the mark starts), which stays. A mask of entries
// (`highest` holds a bit for each) may instead lose the bits beyond them, or
// take the fallback when it holds none of them.
enum class Outside {
  heldToEnd,
  heldToEndBelowMark,
  replacedByDefault,
  replacedByFallback,
  refused,
  bitsDropped,
  noneReplaced
};
struct Limits {
  double lowest, highest;
  Outside outside;
  double fallback;
};
// Any value of the field's type (for a real: a finite one).
constexpr Limits kAnyValue{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                           Outside::heldToEnd, 0.0};
// A level, time or frequency: held to the nearer end.
constexpr Limits within(double lowest, double highest) { return {lowest, highest, Outside::heldToEnd, 0.0}; }
// A level, or above `markAbove` the mark that it has none: a value below
// the mark and outside the level's range is held to the nearer end.
constexpr Limits withinOrMarkAbove(double lowest, double highest, double markAbove) {
  return {lowest, highest, Outside::heldToEndBelowMark, markAbove};
}
// A choice or an index: the key's default.
constexpr Limits oneOf(double lowest, double highest) {
  return {lowest, highest, Outside::replacedByDefault, 0.0};
}
// The same for a key without a default.
constexpr Limits oneOf(double lowest, double highest, double fallback) {
  return {lowest, highest, Outside::replacedByFallback, fallback};
}
// A switch: any value but 0 is on, as the program reads it.
constexpr Limits kSwitch{0.0, 1.0, Outside::replacedByFallback, 1.0};
// A value with no sound replacement.
constexpr Limits refusedOutside(double lowest, double highest) {
  return {lowest, highest, Outside::refused, 0.0};
}
// A mask of the first `count` entries (loudspeakers, positions), of at
// most as many as a project can have, so that a double holds it exactly.
constexpr double entryBits(int32_t count) {
  return count <= 0 ? 0.0
                    : static_cast<double>(~uint64_t{0} >>
                                          (64 - (count < PROJECT_MAX_MICS ? count : PROJECT_MAX_MICS)));
}
// The bits beyond the first `count` entries are dropped.
constexpr Limits bitsOfEntries(int32_t count) { return {0.0, entryBits(count), Outside::bitsDropped, 0.0}; }
// A mask that holds none of the first `count` entries holds them all;
// without entries any mask stays.
constexpr Limits someOfEntries(int32_t count) {
  return count <= 0 ? kAnyValue : Limits{0.0, entryBits(count), Outside::noneReplaced, entryBits(count)};
}

// A real is compared in its own precision, so that -20.1 read back is
// within a range from -20.1.
template <class T>
bool inside(T x, const Limits& limits) {
  if constexpr (std::is_same_v<T, uint64_t>) {
    if (limits.outside == Outside::bitsDropped) return (x & ~static_cast<uint64_t>(limits.highest)) == 0;
    if (limits.outside == Outside::noneReplaced) return (x & static_cast<uint64_t>(limits.highest)) != 0;
  }
  if constexpr (std::is_floating_point_v<T>) {
    if (limits.outside == Outside::heldToEndBelowMark && x > static_cast<T>(limits.fallback)) return true;
    return x >= static_cast<T>(limits.lowest) && x <= static_cast<T>(limits.highest);
  } else {
    return static_cast<double>(x) >= limits.lowest && static_cast<double>(x) <= limits.highest;
  }
}

// What the limits make of a number: it stays (inside), is held to them
// (held), gives way to the default or the fallback (replaced), or refuses
// the file and leaves the field as it was (refused).
enum class Fit { inside, held, replaced, refused };
template <class T>
Fit fitToLimits(T value, T& x, const Limits& limits, T otherwise) {
  if (inside(value, limits)) {
    x = value;
    return Fit::inside;
  }
  if constexpr (std::is_floating_point_v<T>)
    if (std::isnan(value)) {
      x = otherwise;
      return Fit::replaced;
    }
  switch (limits.outside) {
    case Outside::refused:
      return Fit::refused;
    case Outside::heldToEnd:
    case Outside::heldToEndBelowMark:
      x = static_cast<T>(static_cast<double>(value) < limits.lowest ? limits.lowest : limits.highest);
      return Fit::held;
    case Outside::bitsDropped:
      if constexpr (std::is_same_v<T, uint64_t>) {
        x = value & static_cast<uint64_t>(limits.highest);
        return Fit::held;
      }
      break;
    case Outside::replacedByFallback:
    case Outside::noneReplaced:
      x = static_cast<T>(limits.fallback);
      return Fit::replaced;
    case Outside::replacedByDefault:
      break;
  }
  x = otherwise;
  return Fit::replaced;
}

// Two keys that bound a range, a window's start and stop or a frequency
// range: each end with its limits, and the pair that replaces one that is
// no range.
struct Range {
  Limits lower, upper;
  float lowerDefault, upperDefault;
};

// Whether each end of a range was held to its limits, or the pair replaced.
struct RangeFit {
  bool lowerHeld, upperHeld, replaced;
};

// Holds each end of a range to its limits. The pair takes its defaults when
// its lower end is not below its upper, as read or as held, or when both
// ends lie beyond the same end of their limits (held there they would make
// a window no one set, such as -20..-19 ms from ends of -1000).
template <class T>
RangeFit fitRange(T& lower, T& upper, const Range& range) {
  const auto below = [](T x, const Limits& limits) { return x < static_cast<T>(limits.lowest); };
  const auto above = [](T x, const Limits& limits) { return x > static_cast<T>(limits.highest); };
  const bool beyondOneEnd = (below(lower, range.lower) && below(upper, range.upper)) ||
                            (above(lower, range.lower) && above(upper, range.upper));
  const bool readInOrder = lower < upper;
  RangeFit fit{};
  fit.lowerHeld = fitToLimits(lower, lower, range.lower, static_cast<T>(range.lowerDefault)) != Fit::inside;
  fit.upperHeld = fitToLimits(upper, upper, range.upper, static_cast<T>(range.upperDefault)) != Fit::inside;
  fit.replaced = !readInOrder || beyondOneEnd || !(lower < upper);
  if (fit.replaced) {
    lower = static_cast<T>(range.lowerDefault);
    upper = static_cast<T>(range.upperDefault);
  }
  return fit;
}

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
  // Writes the dump's text into `text` as the keys are named, without the
  // dictionary, whose dump looks every key up again: the same text while
  // each section is named once and each key once. finish() ends it.
  explicit IniWriter(std::string& text);

  void section(const char* name);

  // The reading rules, see IniReader; each returns true here.
  template <class T>
  bool value(const char* key, const T& x, Default<T>, const Limits& = kAnyValue) {
    return put(key, x);
  }
  template <class T>
  bool unmarked(const char* key, const T& x, Default<T>, const Limits& = kAnyValue) {
    return put(key, x);
  }
  template <class T>
  bool required(const char* key, const T& x, const Limits& = kAnyValue) {
    return put(key, x);
  }
  template <class T>
  bool choice(const char* key, const T& x, const Limits& = kAnyValue) {
    return put(key, x);
  }
  template <class T>
  bool kept(const char* key, const T& x, const Limits& = kAnyValue) {
    return put(key, x);
  }
  bool boolean(const char* key, const int32_t& x) { return put(key, x); }
  bool name(const char* key, const char (&slot)[PROJECT_NAME_SIZE], const char* fallback = nullptr);
  bool wholeHz(const char* key, const float& hz, const Limits& = kAnyValue);
  bool count(const char* key, const int32_t& x, int capacity);
  bool count(const char* key, const int32_t& x, int capacity, int32_t);
  // A key of the writer alone, and one of the reader alone.
  template <class T>
  void written(const char* key, T x) {
    put(key, x);
  }
  template <class T>
  bool extra(const char*, const T&, const Limits& = kAnyValue) {
    return false;
  }
  template <class T>
  void range(const char*, const T&, const char*, const T&, const Range&) {}
  template <class T>
  void replace(const char*, const T&, Default<T>) {}
  template <class T>
  T other(const char*, const char*, const T& x, Default<T>) const {
    return x;
  }

  // How many entries of a family to write: `count` when it fits the array
  // of `capacity` entries; else 0, and the dump fails.
  int entries(int count, int capacity);
  void refuse(const char*) { fail(); }
  bool failed() const { return result_ != 0; }

  // Dumps the dictionary into the stream: 0; 5 when the dictionary could
  // not be created, 1 when a key could not be stored (nothing written).
  int dump(FILE* file) const;
  // Ends the text of the second constructor as a dump ends: 0; 1 when a
  // key could not be stored (the text is then cleared).
  int finish();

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
  std::string* text_ = nullptr;
  char section_[32] = {};
  int result_ = 0;
};

// Reads the keys of a loaded file into a record. Each value is checked
// against its key's limits; its notes say why a reading failed and which
// values were replaced.
class IniReader {
 public:
  static constexpr bool reading = true;

  // Reads the project file read once; when it could not be read, every
  // key reads as missing and the notes give why.
  explicit IniReader(const ProjectFile& file);

  bool loaded() const { return dict_ != nullptr; }
  void section(const char* name);

  // Each returns whether the field holds the file's value, as it stands or
  // held to the nearer end of its limits (not a default, a fallback or the
  // value it kept). Missing, or no number: the default.
  template <class T>
  bool value(const char* key, T& x, Default<T> otherwise, const Limits& limits = kAnyValue) {
    T read = x;
    const Found found = lookup(key, read);
    if (found == Found::missing) {
      x = otherwise;
      return false;
    }
    return take(key, found, read, x, limits, otherwise);
  }
  // Missing or the missing mark: the default.
  template <class T>
  bool unmarked(const char* key, T& x, Default<T> otherwise, const Limits& limits = kAnyValue) {
    T read = x;
    const Found found = lookup(key, read);
    if (found == Found::missing || (found == Found::number && isMark(read))) {
      x = otherwise;
      return false;
    }
    return take(key, found, read, x, limits, otherwise);
  }
  // Missing, the missing mark or no number: the mark, and the reading
  // fails.
  template <class T>
  bool required(const char* key, T& x, const Limits& limits = kAnyValue) {
    T read = x;
    const Found found = lookup(key, read);
    if (found == Found::missing || (found == Found::number && isMark(read))) {
      x = static_cast<T>(kMissingMark);
      fail(key, "is missing");
      return false;
    }
    if (found == Found::notANumber) {
      x = static_cast<T>(kMissingMark);
      fail(key, "is not a number");
      return false;
    }
    return take(key, found, read, x, limits, static_cast<T>(limits.fallback));
  }
  // A key that only chooses what the program shows: missing, the missing
  // mark, and the reading fails; no number, the limits' fallback, noted;
  // a number outside the limits, what they make of it.
  template <class T>
  bool choice(const char* key, T& x, const Limits& limits) {
    T read = x;
    const Found found = lookup(key, read);
    if (found == Found::missing) {
      x = static_cast<T>(kMissingMark);
      fail(key, "is missing");
      return false;
    }
    return take(key, found, read, x, limits, static_cast<T>(limits.fallback));
  }
  // Missing: the field keeps its value; no number: kept too.
  template <class T>
  bool kept(const char* key, T& x, const Limits& limits = kAnyValue) {
    T read = x;
    const Found found = lookup(key, read);
    if (found == Found::missing) return false;
    return take(key, found, read, x, limits, x);
  }
  // A choice of 0 or 1 by the first character (0 F N f n, 1 T Y t y);
  // missing fails the reading, any other value gives 0, noted.
  bool boolean(const char* key, int32_t& x);
  // At most 24 bytes, cut at ";" or "#" by the loader and before a
  // character that does not fit, which is noted; each byte that is not
  // part of well-formed UTF-8 becomes '?' first, noted too. Missing: the
  // fallback, or without one the reading fails.
  bool name(const char* key, char (&slot)[PROJECT_NAME_SIZE], const char* fallback = nullptr);
  // Written as a whole number, read as a real; required.
  bool wholeHz(const char* key, float& hz, const Limits& limits = kAnyValue) {
    return required(key, hz, limits);
  }
  // A count of entries of an array with `capacity` entries, required or
  // with a default. A count outside 0..capacity is not stored and refuses
  // the file.
  bool count(const char* key, int32_t& x, int capacity);
  bool count(const char* key, int32_t& x, int capacity, int32_t otherwise);
  template <class T>
  void written(const char*, T) {}
  // A key of the reader alone: the field keeps its value when it is
  // missing or no number.
  template <class T>
  bool extra(const char* key, T& x, const Limits& limits = kAnyValue) {
    return kept(key, x, limits);
  }

  // Two values read that bound a range, held to it as fitRange holds them:
  // an end held is noted, and a pair replaced notes both keys.
  template <class T>
  void range(const char* lowerKey, T& lower, const char* upperKey, T& upper, const Range& limits) {
    const RangeFit fit = fitRange(lower, upper, limits);
    if (fit.lowerHeld || fit.replaced) noteReplaced(lowerKey);
    if (fit.upperHeld || fit.replaced) noteReplaced(upperKey);
  }

  // A value read that its limits take but no control can set: `value`
  // instead, noted.
  template <class T>
  void replace(const char* key, T& x, Default<T> value) {
    x = value;
    noteReplaced(key);
  }

  // The value of a key of another section that bounds a key of this one
  // (the mixer's cell count bounds the selected cell): the file's, as the
  // record gets it only when that section is read (`otherwise` when it is
  // missing or no number); the writer and the holder take the record's,
  // `x`. Nothing is noted.
  template <class T>
  T other(const char* section, const char* key, const T&, Default<T> otherwise) const {
    T read = otherwise;
    const char* found = textIn(section, key);
    return found && parse(found, read) ? read : otherwise;
  }

  // How many entries of a family to read: `count`; 0 once a required key
  // was missing; 0 and the file refused when `count` does not fit the array.
  int entries(int count, int capacity);
  // The file refused, and why (one sentence).
  void refuse(const char* reason);
  // A required value is missing or invalid: the key and what is wrong with
  // it ("is missing").
  void fail(const char* key, const char* what);
  // A required key was missing, or the file was refused.
  bool failed() const { return failed_ || refused_; }
  bool refused() const { return refused_; }
  const ProjectReadNotes& notes() const { return notes_; }
  // Forgets the replaced values noted from the `kept`th on.
  void keepReplacedNotes(size_t kept);

 private:
  enum class Found { missing, number, notANumber };

  const char* text(const char* key) const;
  const char* textIn(const char* section, const char* key) const;
  template <class T>
  Found lookup(const char* key, T& x) {
    const char* found = text(key);
    if (!found) return Found::missing;
    return parse(found, x) ? Found::number : Found::notANumber;
  }
  // The value in its limits, or what the limits make of it; noted when
  // it is not kept.
  template <class T>
  bool take(const char* key, Found found, T read, T& x, const Limits& limits, T otherwise) {
    if (found == Found::notANumber) {
      noteReplaced(key);
      x = otherwise;
      return false;
    }
    switch (fitToLimits(read, x, limits, otherwise)) {
      case Fit::inside:
        return true;
      case Fit::held:
        noteReplaced(key);
        return true;
      case Fit::replaced:
        noteReplaced(key);
        return false;
      case Fit::refused:
        refuseOutside(key, limits);
        return false;
    }
    return false;
  }
  static bool parse(const char* text, int32_t& x);
  static bool parse(const char* text, uint32_t& x);
  static bool parse(const char* text, float& x);
  static bool parse(const char* text, uint64_t& x);
  template <class T>
  static bool isMark(T x) {
    return x == static_cast<T>(kMissingMark);
  }
  void refuseOutside(const char* key, const Limits& limits);
  // Notes that a value of the key was replaced, once for each key.
  void noteReplaced(const char* key);
  std::string fullKey(const char* key) const;

  const base_ini_file* dict_;
  char section_[32] = {};
  bool failed_ = false;
  bool refused_ = false;
  ProjectReadNotes notes_;
};

// Holds the values of a record to their keys' limits as the reader holds
// what it reads, without a file and without a note: what the reader would
// replace takes the key's default or fallback, what would refuse a file
// stays. After the program changes a count, what a save then writes reads
// back as it stands.
class LimitsHolder {
 public:
  static constexpr bool reading = false;

  void section(const char*) {}
  template <class T>
  bool value(const char*, T& x, Default<T> otherwise, const Limits& limits = kAnyValue) {
    return fitToLimits(x, x, limits, otherwise) != Fit::replaced;
  }
  template <class T>
  bool required(const char*, T& x, const Limits& limits = kAnyValue) {
    return fitToLimits(x, x, limits, static_cast<T>(limits.fallback)) != Fit::replaced;
  }
  template <class T>
  bool choice(const char* key, T& x, const Limits& limits) {
    return required(key, x, limits);
  }
  template <class T>
  bool kept(const char*, T& x, const Limits& limits = kAnyValue) {
    return fitToLimits(x, x, limits, x) != Fit::replaced;
  }
  bool boolean(const char*, int32_t&) { return true; }
  bool name(const char*, char (&)[PROJECT_NAME_SIZE], const char* = nullptr) { return true; }
  bool count(const char*, int32_t&, int) { return true; }
  bool count(const char*, int32_t&, int, int32_t) { return true; }
  template <class T>
  void written(const char*, T) {}
  template <class T>
  void range(const char*, T& lower, const char*, T& upper, const Range& limits) {
    fitRange(lower, upper, limits);
  }
  template <class T>
  void replace(const char*, T& x, Default<T> value) {
    x = value;
  }
  template <class T>
  T other(const char*, const char*, const T& x, Default<T>) const {
    return x;
  }
  int entries(int count, int capacity) { return count < 0 || count > capacity ? 0 : count; }
  bool failed() const { return false; }
};

}  // namespace projectfile
