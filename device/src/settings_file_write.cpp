// Writing building blocks: formatted keys, lists, choice lines and one
// section built as a dictionary that reaches the file whole or not at all.

#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "settings_file_section.h"

namespace voq {

namespace {

// The formatted text into `text`; false when the format fails.
__attribute__((format(printf, 2, 0))) bool formatV(std::string& text, const char* format, va_list args) {
  va_list measure;
  // Measuring uses up an argument list, so it works on a copy and args stays unread for the second
  // pass.
  va_copy(measure, args);
  const int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length < 0) return false;
  // The length leaves out the closing zero: "+1.5" measures 4 and needs 5 bytes.
  std::vector<char> buffer(static_cast<size_t>(length) + 1);
  std::vsnprintf(buffer.data(), buffer.size(), format, args);
  text.assign(buffer.data(), static_cast<size_t>(length));
  return true;
}

__attribute__((format(printf, 3, 0))) int setFormatV(dictionary* dict, const char* key, const char* format,
                                                     va_list args) {
  std::string text;
  if (!formatV(text, format, args)) return -1;
  // dictionary_set keeps the key's case, unlike iniparser_set.
  return dictionary_set(dict, key, text.c_str()) == 0 ? 0 : -1;
}

// Items are trimmed of the padding that lines the columns up.
std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  // Text of spaces alone has no first character to cut from and becomes empty.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

void ListText::add(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string item;
  const bool formatted = formatV(item, format, args);
  va_end(args);
  if (!formatted) {
    // The failed item goes into neither form of the list; the cleared flag lets Section::list see
    // that an item is missing.
    complete_ = false;
    return;
  }
  text_ += item;
  // Two forms are kept: padded text for the file's columns and bare items for the other use, where
  // "+1.50    " becomes "+1.50".
  items_.push_back(trimmed(item));
}

void ListText::addWord(int width, const WordTable& table, int index) {
  const char* word = table.word(index);
  if (!word) {
    complete_ = false;
    return;
  }
  // The space after the padding keeps words apart even when one fills the whole width.
  add("%-*s ", width, word);
}

void voq_config_write_choices(FILE* file, const char* label, const WordTable& table) {
  std::fputs(label, file);
  // The bar is tied to i, so it stands only between words, as in "OFF | ON".
  for (int i = 0; i < table.count; ++i) std::fprintf(file, i ? " | %s" : "%s", table.words[i]);
  std::fputc('\n', file);
}

void voq_config_write_choices(FILE* file, const char* label, NameFunction name, int first, int end) {
  std::fputs(label, file);
  for (int i = first; i < end; ++i)
    std::fprintf(file, i > first ? " | %s" : "%s", name(static_cast<unsigned>(i)));
  std::fputc('\n', file);
}

Section::Section(const char* name, Use use) : name_(name), use_(use), dict_(dictionary_new(0)) {
  if (!dict_) {
    std::fprintf(stderr, "Error: could not create dictionary.\n");
    // With a result other than 0, set() and write() return before they touch the null dictionary.
    result_ = VOQ_NO_MEMORY;
    return;
  }
  // In iniparser a key without a value marks a section, and the dump puts the keys named after it
  // below its header.
  if (dictionary_set(dict_, name, nullptr) != 0) result_ = -1;
}

Section::~Section() {
  if (dict_) dictionary_del(dict_);
}

void Section::set(const char* key, const char* format, ...) {
  // The first failure holds: later keys are skipped, so writers can add all their keys and leave
  // the check to write().
  if (result_ != 0) return;
  va_list args;
  va_start(args, format);
  result_ = setFormatV(dict_, Key(name_, key), format, args);
  va_end(args);
}

void Section::word(const char* key, const WordTable& table, int index) {
  const char* text = table.word(index);
  if (!text) return fail();
  set(key, "%s", text);
}

void Section::word(const char* key, NameFunction name, int index, int count) {
  // Tables signal a bad index with null; a name function is guarded by this range check instead.
  if (index < 0 || index >= count) return fail();
  set(key, "%s", name(static_cast<unsigned>(index)));
}

// The length is bounded by size, so a name that fills its field without a closing zero is not read
// past the end.
void Section::name(const char* key, const char* text, size_t size) {
  set(key, "%.*s", static_cast<int>(strnlen(text, size)), text);
}

// For a file, text that does not fit fails the whole section. Otherwise the bare items are joined
// by line breaks, and an incomplete list is left out without failing.
void Section::list(const char* key, const ListText& text) {
  if (use_ == Use::file) {
    if (!text.fits()) return fail();
    return set(key, "%s", text.text());
  }
  if (!text.complete()) return;
  std::string items;
  for (size_t i = 0; i < text.items().size(); ++i) items += (i ? "\n" : "") + text.items()[i];
  set(key, "%s", items.c_str());
}

// Turns the cells into four parallel lists, so position i in each belongs to cell i. Output 2
// gives the keys eq_2_type, eq_2_freq_Hz, eq_2_Q and eq_2_gain_dB.
void Section::eqCells(int output, const voq_eq_cell* cells, int count) {
  if (count < 0 || count > VOQ_MAX_EQ_CELLS) return fail();
  ListText types, freqs, qs, gains;
  for (int i = 0; i < count; ++i) {
    types.addWord(14, kEqTypeWords, cells[i].type);
    freqs.add("%-14.0f ", static_cast<double>(cells[i].freq_Hz));
    qs.add("%-14.2f ", static_cast<double>(cells[i].Q));
    gains.add("%-+14.2f ", static_cast<double>(cells[i].gain_dB));
  }
  const struct {
    const char* suffix;
    const ListText& text;
  } lists[] = {{"type", types}, {"freq_Hz", freqs}, {"Q", qs}, {"gain_dB", gains}};
  for (const auto& item : lists) {
    char key[32];
    std::snprintf(key, sizeof key, "eq_%d_%s", output, item.suffix);
    list(key, item.text);
  }
}

int Section::write(FILE* file, const std::function<void(FILE*)>& comment) {
  // Checked before any output, so a failed section leaves not even its comment in the file.
  if (result_ != 0) return result_;
  if (comment) comment(file);
  iniparser_dump_ini(dict_, file);
  return 0;
}

}  // namespace voq
