#include "ini_walk.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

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

void copyName(char (&slot)[PROJECT_NAME_SIZE], const char* text) {
  std::memset(slot, 0, sizeof slot);
  std::memcpy(slot, text, strnlen(text, PROJECT_NAME_SIZE - 1));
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

void IniWriter::section(const char* name) {
  if (failed()) return;
  const int length = std::snprintf(section_, sizeof section_, "%s", name);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof section_ ||
      dictionaryFunctions.set(dict_.get(), section_, nullptr) != 0)
    fail();
}

bool IniWriter::putText(const char* key, const char* text) {
  if (failed()) return true;
  char full[2 * kTextSize];
  // dictionary_set keeps the key's case; iniparser_set would lower it.
  if (!*key || !sectionKey(full, section_, key) || dictionaryFunctions.set(dict_.get(), full, text) != 0)
    fail();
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

bool IniWriter::wholeHz(const char* key, const float& hz) { return put(key, truncatedToInt(hz)); }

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
  if (result_ != 0) return result_;
  iniparser_dump_ini(dict_.get(), file);
  return 0;
}

// ---- Reading

IniReader::IniReader(const char* path) : dict_(path ? iniparser_load(path) : nullptr) {
  if (!dict_) std::fprintf(stderr, "Error: could not load config file.\n");
}

void IniReader::section(const char* name) { std::snprintf(section_, sizeof section_, "%s", name); }

const char* IniReader::text(const char* key) const {
  char full[2 * kTextSize];
  if (!dict_ || !*key || !sectionKey(full, section_, key)) return nullptr;
  // The loader lowers keys and iniparser_getstring the key looked up. A key
  // that came from a section line has no value and counts as missing.
  return iniparser_getstring(dict_.get(), full, nullptr);
}

int32_t IniReader::parse(const char* text, int32_t) {
  const long long value = std::strtoll(text, nullptr, 0);
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

uint32_t IniReader::parse(const char* text, uint32_t) {
  return static_cast<uint32_t>(parse(text, int32_t{}));
}

float IniReader::parse(const char* text, float) { return narrowToFloat(std::strtod(text, nullptr)); }

uint64_t IniReader::parse(const char* text, uint64_t) { return std::strtoull(text, nullptr, 0); }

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
  failed_ = true;
  return false;
}

bool IniReader::name(const char* key, char (&slot)[PROJECT_NAME_SIZE], const char* fallback) {
  const char* found = text(key);
  if (found) {
    copyName(slot, found);
    return true;
  }
  if (fallback)
    copyName(slot, fallback);
  else
    failed_ = true;
  return false;
}

bool IniReader::count(const char* key, int32_t& x, int capacity) {
  int32_t read = 0;
  if (!required(key, read)) return false;
  if (read < 0 || read > capacity) {
    refuse();
    return false;
  }
  x = read;
  return true;
}

bool IniReader::count(const char* key, int32_t& x, int capacity, int32_t otherwise) {
  int32_t read = otherwise;
  const bool found = value(key, read, otherwise);
  if (read < 0 || read > capacity) {
    refuse();
    return false;
  }
  x = read;
  return found;
}

int IniReader::entries(int count, int capacity) {
  if (count < 0 || count > capacity) refuse();
  return failed() ? 0 : count;
}

}  // namespace projectfile
