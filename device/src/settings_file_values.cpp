// Reading a settings file once, and the values of the parsed file:
// integers, numbers, choice words, names, lists and equaliser cells.

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/regular_file.h"
#include "device_internal.h"
#include "settings_file_internal.h"
#include "voq_file.h"

namespace voq {

namespace {

// Null for a key that came from a section line, as for a missing one.
const char* valueOf(const base_ini_file* dict, const char* key) { return base_ini_get(dict, key); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

const char* skipBlanks(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  return text;
}

// Length of the decimal number that starts the text (sign, digits with an
// optional point and fraction, optional exponent), 0 when there is none.
// Hexadecimal, "inf" and "nan" are no decimal numbers.
size_t decimalLength(const char* text) {
  size_t i = 0;
  if (text[i] == '+' || text[i] == '-') ++i;
  size_t digits = 0;
  for (; isDigit(text[i]); ++i) ++digits;
  if (text[i] == '.')
    for (++i; isDigit(text[i]); ++i) ++digits;
  if (digits == 0) return 0;
  if (text[i] == 'e' || text[i] == 'E') {
    size_t j = i + 1;
    if (text[j] == '+' || text[j] == '-') ++j;
    if (isDigit(text[j])) {
      while (isDigit(text[j])) ++j;
      i = j;
    }
  }
  return i;
}

// The number of `length` characters; false when it lies beyond the float
// range, which holds it.
bool decimalValue(const char* text, size_t length, float& value) {
  const double read = std::strtod(std::string(text, length).c_str(), nullptr);
  if (!(std::fabs(read) <= FLT_MAX)) {
    value = read < 0 ? -FLT_MAX : FLT_MAX;
    return false;
  }
  value = static_cast<float>(read);
  return true;
}

bool onlyBlanksFrom(const char* text) { return *skipBlanks(text) == '\0'; }

// The integer that makes up the whole text (blanks around it aside): an
// optional sign and base-10 digits, so "010" is ten and "0x10" no integer;
// or, with `hexadecimal`, also "0x" and hexadecimal digits, as masks are
// written. Beyond the long range it is held to it.
bool wholeInteger(const char* text, bool hexadecimal, long& value) {
  const char* number = skipBlanks(text);
  const bool hex = hexadecimal && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
  const char* digits = hex ? number + 2 : number + (*number == '+' || *number == '-');
  const char* end = digits;
  while (hex ? std::isxdigit(static_cast<unsigned char>(*end)) != 0 : isDigit(*end)) ++end;
  if (end == digits || !onlyBlanksFrom(end)) return false;
  value = std::strtol(hex ? digits : number, nullptr, hex ? 16 : 10);
  return true;
}

// The integer of the key into the field, held to the int range.
void readWholeInteger(const base_ini_file* dict, const char* key, bool hexadecimal, int& field, int missing,
                      ReplacedKeys& replaced) {
  const char* text = valueOf(dict, key);
  if (!text) {
    field = missing;
    return;
  }
  long value = 0;
  if (!wholeInteger(text, hexadecimal, value)) {
    replaced.add(key);
    return;
  }
  field = static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
  if (field != value) replaced.add(key);
}

// The longest word the text starts with (the first of equally long ones),
// or -1; its length in *length.
int longestWord(const char* text, const WordTable& table, size_t* length) {
  int best = -1;
  size_t bestLength = 0;
  for (int i = 0; i < table.count; ++i) {
    const size_t n = std::strlen(table.words[i]);
    if (n > bestLength && std::strncmp(text, table.words[i], n) == 0) {
      best = i;
      bestLength = n;
    }
  }
  *length = bestLength;
  return best;
}

}  // namespace

bool hasVersionSection(const base_ini_file* dict) { return base_ini_has(dict, "version") != 0; }

int voq_config_get_file_format(const base_ini_file* dict) {
  int format = 0;
  ReplacedKeys replaced;
  readInteger(dict, "version:file_format", format, 0, replaced);
  return format;
}

int readModel(const base_ini_file* dict) {
  // A file without one (an empty file, say) cannot tell what it is for.
  if (!hasVersionSection(dict)) return 0;
  const char* model = valueOf(dict, "version:model");
  if (!model) model = "";
  if (!*model && voq_config_get_file_format(dict) == 0) return VOQ_MODEL_ZUMATIC;
  return voq_model_code_of(model);
}

const char* readModelName(const base_ini_file* dict) {
  const char* model = valueOf(dict, "version:model");
  return model ? model : "";
}

bool hasKey(const base_ini_file* dict, const char* key) { return valueOf(dict, key) != nullptr; }

void readInteger(const base_ini_file* dict, const char* key, int& field, int missing,
                 ReplacedKeys& replaced) {
  readWholeInteger(dict, key, false, field, missing, replaced);
}

void readMask(const base_ini_file* dict, const char* key, int& field, int missing, ReplacedKeys& replaced) {
  readWholeInteger(dict, key, true, field, missing, replaced);
}

void readNumber(const base_ini_file* dict, const char* key, float& field, float missing,
                ReplacedKeys& replaced) {
  const char* text = valueOf(dict, key);
  if (!text) {
    field = missing;
    return;
  }
  text = skipBlanks(text);
  const size_t length = decimalLength(text);
  if (length == 0 || !onlyBlanksFrom(text + length)) {
    replaced.add(key);
    return;
  }
  if (!decimalValue(text, length, field)) replaced.add(key);
}

int readWord(const base_ini_file* dict, const char* key, const WordTable& table) {
  const char* text = valueOf(dict, key);
  return voq_config_choice_index(text ? text : "", table);
}

int readWord(const base_ini_file* dict, const char* key, NameFunction name, int count) {
  const char* text = valueOf(dict, key);
  return voq_config_choice_index(text ? text : "", name, 0, count);
}

int readOptionalWord(const base_ini_file* dict, const char* key, const WordTable& table, int otherwise,
                     ReplacedKeys& replaced) {
  if (!hasKey(dict, key)) return otherwise;
  const int index = readWord(dict, key, table);
  if (index >= 0) return index;
  replaced.add(key);
  return otherwise;
}

bool readName(const base_ini_file* dict, const char* key, char* name, size_t size, ReplacedKeys& replaced) {
  const char* text = valueOf(dict, key);
  if (!text) return false;
  const size_t kept = std::min<size_t>(size - 1, VOQ_NAME_MAX_LENGTH);
  const size_t length = strnlen(text, kept);
  std::memset(name, 0, size);
  std::memcpy(name, text, length);
  if (text[length] != '\0') {
    const char* field = std::strchr(key, ':');
    reportFileMessage("Warning:    The name \"%s\" (%s) is cut to %zu characters: \"%s\".\n",
                      printableExcerpt(text, 64).c_str(), field ? field + 1 : key, kept,
                      printableExcerpt(name, kept).c_str());
    replaced.add(key, true);
  }
  return true;
}

int voq_config_get_choice_list(const base_ini_file* dict, const char* key, const WordTable& table,
                               int* indices, int capacity) {
  const char* text = valueOf(dict, key);
  if (!text) return kListFailed;
  int count = 0;
  for (text = skipBlanks(text); *text;) {
    size_t length = 0;
    const int index = longestWord(text, table, &length);
    if (index < 0) break;
    if (count == capacity) return kListFailed;
    indices[count++] = index;
    text = skipBlanks(text + length);
  }
  return count;
}

int voq_config_get_float_list(const base_ini_file* dict, const char* key, float* values, int capacity) {
  const char* text = valueOf(dict, key);
  if (!text) return kListFailed;
  int count = 0;
  for (text = skipBlanks(text); *text;) {
    const size_t length = decimalLength(text);
    if (length == 0) break;
    if (count == capacity) return kListFailed;
    decimalValue(text, length, values[count++]);
    text = skipBlanks(text + length);
  }
  return count;
}

int voq_config_read_eq_cells(const base_ini_file* dict, const char* section, const char* list,
                             voq_eq_cell* cells, int count, RefusedKeys& refused) {
  if (count < 0 || count > VOQ_MAX_EQ_CELLS) return kListFailed;
  char name[64];
  const auto key = [&](const char* suffix) {
    std::snprintf(name, sizeof name, "%s%s", list, suffix);
    return Key(section, name);
  };
  int types[VOQ_MAX_EQ_CELLS];
  float freqs[VOQ_MAX_EQ_CELLS], qs[VOQ_MAX_EQ_CELLS], gains[VOQ_MAX_EQ_CELLS];
  const Key typeKey = key("_type");
  const int read = voq_config_get_choice_list(dict, typeKey, kEqTypeWords, types, count);
  if (!refused.check(typeKey, read == count)) return read;
  const struct {
    const char* suffix;
    float* values;
  } numberLists[] = {{"_freq_Hz", freqs}, {"_Q", qs}, {"_gain_dB", gains}};
  for (const auto& numbers : numberLists) {
    const Key numberKey = key(numbers.suffix);
    if (!refused.check(numberKey, voq_config_get_float_list(dict, numberKey, numbers.values, count) == read))
      return kListFailed;
  }
  for (int i = 0; i < read; ++i) {
    cells[i].type = types[i];
    cells[i].freq_Hz = freqs[i];
    cells[i].Q = qs[i];
    cells[i].gain_dB = gains[i];
  }
  return read;
}

}  // namespace voq

extern "C" base_ini_file* voq_config_file_read(const char* path) {
  base_file_bytes bytes{};
  const base_file_read_result read =
      path ? base_regular_file_read(path, VOQ_FILE_MAX_BYTES, &bytes) : BASE_FILE_READ_ABSENT;
  base_ini_file* file = nullptr;
  if (read != BASE_FILE_READ_OK) {
    char reason[128];
    base_file_refusal_text(read, bytes.error, VOQ_FILE_MAX_BYTES, reason, sizeof reason);
    voq::reportFileMessage("Error: the file %s.\n", reason);
  } else {
    base_ini_problem problem;
    if (base_ini_parse(bytes.data, bytes.size, VOQ_FILE_MAX_ENTRIES, &file, &problem) != BASE_INI_OK)
      voq::reportParseProblem(problem);
    base_file_bytes_free(&bytes);
  }
  if (!file) voq::reportFileMessage("Error: could not load config file.\n");
  return file;
}
