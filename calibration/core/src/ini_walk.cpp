#include "ini_walk.h"

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "base/utf8.h"
#include "name_slot.h"
#include "numbers.h"

namespace projectfile {

namespace {

// Big enough for "%f" of any float (47 characters) and every key.
constexpr size_t kTextSize = 64;

// "section:key" into `full`; false when it does not fit.
bool sectionKey(char (&full)[2 * kTextSize], const char* section, const char* key) {
  const int length = std::snprintf(full, sizeof full, "%s:%s", section, key);
  return length > 0 && static_cast<size_t>(length) < sizeof full;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Where the number starts when it makes up the whole text (blanks around
// it aside), in base 10: digits with an optional sign, for a real also with
// a fraction and an exponent. Null for anything else ("12x", "0x10", "inf").
const char* decimalNumber(const char* text, bool real) {
  const char* start = skipBlanks(text);
  const char* end = start;
  if (*end == '+' || *end == '-') ++end;
  int digits = 0;
  for (; isDigit(*end); ++end) ++digits;
  if (real && *end == '.')
    for (++end; isDigit(*end); ++end) ++digits;
  if (digits == 0) return nullptr;
  if (real && (*end == 'e' || *end == 'E')) {
    const char* exponent = end + 1;
    if (*exponent == '+' || *exponent == '-') ++exponent;
    if (!isDigit(*exponent)) return nullptr;
    while (isDigit(*exponent)) ++exponent;
    end = exponent;
  }
  return *skipBlanks(end) == '\0' ? start : nullptr;
}

// A whole number in base 10 that makes up the text; false beyond the range
// of a long long.
bool wholeInteger(const char* text, long long& value) {
  const char* number = decimalNumber(text, false);
  if (!number) return false;
  errno = 0;
  value = std::strtoll(number, nullptr, 10);
  return errno != ERANGE;
}

}  // namespace

Text::Text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(text_, sizeof text_, format, args);
  va_end(args);
  // A text too long for the buffer matches no key and stores none.
  if (length < 0 || static_cast<size_t>(length) >= sizeof text_) text_[0] = '\0';
}

DictionaryFunctions dictionaryFunctions = {dictionary_new, dictionary_set};

// ---- Writing

IniWriter::IniWriter() : dict_(dictionaryFunctions.create(128)) {
  if (!dict_) {
    std::fprintf(stderr, "Error: could not create dictionary.\n");
    result_ = 5;
  }
}

IniWriter::IniWriter(std::string& text) : text_(&text) { text.clear(); }

// The dump's form: a blank line, "[section]", its keys, a blank line.
void IniWriter::section(const char* name) {
  if (failed()) return;
  const bool first = section_[0] == '\0';
  const int length = std::snprintf(section_, sizeof section_, "%s", name);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof section_) return fail();
  if (text_) {
    text_->append(first ? "\n[" : "\n\n[").append(section_).append("]\n");
  } else if (dictionaryFunctions.set(dict_.get(), section_, nullptr) != 0) {
    fail();
  }
}

bool IniWriter::putText(const char* key, const char* text) {
  if (failed()) return true;
  char full[2 * kTextSize];
  if (!*key || !sectionKey(full, section_, key)) {
    fail();
  } else if (text_) {
    char line[3 * kTextSize];
    std::snprintf(line, sizeof line, "%-30s = %s\n", key, text);
    text_->append(line);
  } else if (dictionaryFunctions.set(dict_.get(), full, text) != 0) {
    // dictionary_set keeps the key's case; iniparser_set would lower it.
    fail();
  }
  return true;
}

bool IniWriter::put(const char* key, int32_t x) {
  char text[kTextSize];
  std::snprintf(text, sizeof text, "%d", x);
  return putText(key, text);
}

bool IniWriter::put(const char* key, uint32_t x) { return put(key, static_cast<int32_t>(x)); }

bool IniWriter::put(const char* key, float x) {
  char text[kTextSize];
  std::snprintf(text, sizeof text, "%f", static_cast<double>(x));
  return putText(key, text);
}

bool IniWriter::put(const char* key, uint64_t x) {
  char text[kTextSize];
  std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(x));
  return putText(key, text);
}

bool IniWriter::name(const char* key, const char (&slot)[PROJECT_NAME_SIZE], const char*) {
  char text[PROJECT_NAME_SIZE] = {};
  std::memcpy(text, slot, strnlen(slot, PROJECT_NAME_SIZE - 1));
  return putText(key, text);
}

bool IniWriter::wholeHz(const char* key, const float& hz, const Limits&) {
  return put(key, truncatedToInt(hz));
}

bool IniWriter::count(const char* key, const int32_t& x, int capacity) {
  if (x < 0 || x > capacity) fail();
  return put(key, x);
}

bool IniWriter::count(const char* key, const int32_t& x, int capacity, int32_t) {
  return count(key, x, capacity);
}

int IniWriter::entries(int count, int capacity) {
  if (count < 0 || count > capacity) fail();
  return failed() ? 0 : count;
}

int IniWriter::dump(FILE* file) const {
  if (result_ != 0 || !dict_) return result_;
  iniparser_dump_ini(dict_.get(), file);
  return 0;
}

int IniWriter::finish() {
  if (!text_) return result_;
  if (result_ != 0)
    text_->clear();
  else
    text_->append(section_[0] == '\0' ? "\n" : "\n\n");
  return result_;
}

// ---- Reading

IniReader::IniReader(const ProjectFile& file) : dict_(file.ini.get()) {
  if (!dict_) notes_.problem = file.problem;
}

void IniReader::section(const char* name) { std::snprintf(section_, sizeof section_, "%s", name); }

const char* IniReader::text(const char* key) const { return textIn(section_, key); }

const char* IniReader::textIn(const char* section, const char* key) const {
  char full[2 * kTextSize];
  if (!dict_ || !*key || !sectionKey(full, section, key)) return nullptr;
  // Keys are matched in lower case. A key that came from a section line has
  // no value and counts as missing.
  return base_ini_get(dict_, full);
}

std::string IniReader::fullKey(const char* key) const { return std::string(section_) + ":" + key; }

bool IniReader::parse(const char* text, int32_t& x) {
  long long value = 0;
  if (!wholeInteger(text, value) || value < INT32_MIN || value > INT32_MAX) return false;
  x = static_cast<int32_t>(value);
  return true;
}

// An output map is written as a signed int, and read as one or as its
// unsigned value.
bool IniReader::parse(const char* text, uint32_t& x) {
  long long value = 0;
  if (!wholeInteger(text, value) || value < INT32_MIN || value > UINT32_MAX) return false;
  x = static_cast<uint32_t>(value);
  return true;
}

// nan, inf and values beyond the float range are no value a real field
// holds.
bool IniReader::parse(const char* text, float& x) {
  const char* number = decimalNumber(text, true);
  if (!number) return false;
  const double value = std::strtod(number, nullptr);
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) return false;
  x = narrowToFloat(value);
  return true;
}

bool IniReader::parse(const char* text, uint64_t& x) {
  const char* number = decimalNumber(text, false);
  if (!number || *number == '-') return false;
  errno = 0;
  const unsigned long long value = std::strtoull(number, nullptr, 10);
  if (errno == ERANGE) return false;
  x = value;
  return true;
}

void IniReader::refuse(const char* reason) {
  if (!failed() && notes_.problem.empty()) notes_.problem = reason;
  refused_ = true;
}

void IniReader::fail(const char* key, const char* what) {
  if (!failed() && notes_.problem.empty()) notes_.problem = "The key \"" + fullKey(key) + "\" " + what + ".";
  failed_ = true;
}

// Limits are whole numbers wherever a file may be refused for them.
void IniReader::refuseOutside(const char* key, const Limits& limits) {
  char range[64];
  std::snprintf(range, sizeof range, "must be %.0f to %.0f", limits.lowest, limits.highest);
  fail(key, range);
  refused_ = true;
}

void IniReader::noteReplaced(const char* key) {
  std::string full = fullKey(key);
  if (std::find(notes_.replaced.begin(), notes_.replaced.end(), full) == notes_.replaced.end())
    notes_.replaced.push_back(std::move(full));
}

void IniReader::keepReplacedNotes(size_t kept) {
  if (notes_.replaced.size() > kept) notes_.replaced.resize(kept);
}

bool IniReader::boolean(const char* key, int32_t& x) {
  const char* found = text(key);
  const char first = found ? found[0] : '\0';
  if (first && std::strchr("0FNfn", first)) {
    x = 0;
    return true;
  }
  if (first && std::strchr("1TYty", first)) {
    x = 1;
    return true;
  }
  if (!found) {
    fail(key, "is missing");
    return false;
  }
  x = 0;
  noteReplaced(key);
  return false;
}

bool IniReader::name(const char* key, char (&slot)[PROJECT_NAME_SIZE], const char* fallback) {
  const char* found = text(key);
  if (found) {
    std::string name = found;
    if (base_utf8_repair(name.data(), name.size()) > 0) notes_.repairedNames.push_back(fullKey(key));
    if (storeNameInSlot(slot, name.data(), name.size()))
      notes_.cutNames.push_back(nameCutWarning(name, fullKey(key), slot));
    return true;
  }
  if (fallback)
    storeNameInSlot(slot, fallback, std::strlen(fallback));
  else
    fail(key, "is missing");
  return false;
}

bool IniReader::count(const char* key, int32_t& x, int capacity) {
  int32_t read = 0;
  if (!required(key, read)) return false;
  if (read < 0 || read > capacity) {
    refuseOutside(key, {0.0, static_cast<double>(capacity), Outside::refused, 0.0});
    return false;
  }
  x = read;
  return true;
}

bool IniReader::count(const char* key, int32_t& x, int capacity, int32_t otherwise) {
  int32_t read = otherwise;
  const bool found = value(key, read, otherwise);
  if (read < 0 || read > capacity) {
    refuseOutside(key, {0.0, static_cast<double>(capacity), Outside::refused, 0.0});
    return false;
  }
  x = read;
  return found;
}

int IniReader::entries(int count, int capacity) {
  if (count < 0 || count > capacity) refuse("A count of the file does not fit the project.");
  return failed() ? 0 : count;
}

}  // namespace projectfile
