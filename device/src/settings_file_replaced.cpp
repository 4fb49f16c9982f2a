// What a loader says about the values of a section: the warning of one
// whose values were replaced while it loaded (the section's two lines, then
// each replaced key with the text the file holds and the value used, as
// Save writes it), and the refusal of one that cannot be used (its two
// lines, then each key that stopped it with the text the file holds).

#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "settings_file_section.h"

namespace voq {

void ReplacedKeys::add(const char* key, bool announced) {
  if (!this->announced(key)) keys_.push_back({key, announced});
}

const bool* ReplacedKeys::announced(const char* key) const {
  for (const Entry& entry : keys_)
    if (strcasecmp(entry.key.c_str(), key) == 0) return &entry.announced;
  return nullptr;
}

bool RefusedKeys::check(const char* key, bool usable) {
  if (usable) return true;
  const bool known = std::any_of(keys_.begin(), keys_.end(), [key](const std::string& kept) {
    return strcasecmp(kept.c_str(), key) == 0;
  });
  if (!known) keys_.emplace_back(key);
  return false;
}

namespace {

// A file with many bad values still gives a warning one can read.
constexpr int kNamedPerSection = 5;
constexpr size_t kFoundExcerpt = 40;
constexpr size_t kUsedExcerpt = 80;

std::vector<std::string> split(const char* text, const char* separators) {
  std::vector<std::string> parts;
  for (const char* at = text; *at;) {
    const size_t length = std::strcspn(at, separators);
    if (length > 0) parts.emplace_back(at, length);
    at += length;
    at += std::strspn(at, separators);
  }
  return parts;
}

// A list of a comparison section (one item per line) as a file line.
std::string joined(const char* items) {
  std::string line;
  for (const std::string& item : split(items, "\n")) line += (line.empty() ? "" : " ") + item;
  return line;
}

// The keys a message names: the first five, then how many more.
class NamedKeys {
 public:
  // True while the next key is to be named.
  bool nameNext() { return named_++ < kNamedPerSection; }
  int more() const { return std::max(0, named_ - kNamedPerSection); }

 private:
  int named_ = 0;
};

class NamedValues {
 public:
  explicit NamedValues(const char* section) : section_(section) {}

  // `item` counts from 1; 0 for the whole value.
  void add(const char* name, size_t item, const std::string& found, const std::string& used) {
    if (!named_.nameNext()) return;
    const std::string where = item ? std::string(name) + ", item " + std::to_string(item) : name;
    reportFileMessage("            The value \"%s\" (%s) is replaced by \"%s\".\n",
                      printableExcerpt(found.c_str(), kFoundExcerpt).c_str(), where.c_str(),
                      printableExcerpt(used.c_str(), kUsedExcerpt).c_str());
  }

  ~NamedValues() {
    const int more = named_.more();
    if (more == 1) reportFileMessage("            1 more value of the %s section is replaced.\n", section_);
    if (more > 1)
      reportFileMessage("            %d more values of the %s section are replaced.\n", more, section_);
  }
  NamedValues(const NamedValues&) = delete;
  NamedValues& operator=(const NamedValues&) = delete;

 private:
  const char* section_;
  NamedKeys named_;
};

}  // namespace

void warnReplaced(const char* section, const base_ini_file* file, const ReplacedKeys& replaced,
                  const Section& asRead, const Section& used, bool fileNumbering) {
  reportFileMessage(
      "Warning:    Invalid settings found in the %s section.\n"
      "            Replaced by valid values.\n",
      section);
  const dictionary* keys = used.keys();
  // Without memory for the comparison the section's lines stand alone.
  if (!keys || !asRead.keys()) return;
  NamedValues named(section);
  for (ssize_t i = 0; i < keys->size; ++i) {
    const char* key = keys->key[i];
    const char* usedText = keys->val[i];
    const char* colon = key && usedText ? std::strchr(key, ':') : nullptr;
    // Keys the file does not hold took the defaults, which need no word.
    const char* fileText = colon ? base_ini_get(file, key) : nullptr;
    if (!fileText) continue;
    const char* name = colon + 1;
    const bool* announced = replaced.announced(key);
    const char* readText = dictionary_get(asRead.keys(), key, nullptr);
    if (announced || !readText) {
      if (!(announced && *announced)) named.add(name, 0, fileText, joined(usedText));
      continue;
    }
    if (std::strcmp(readText, usedText) == 0) continue;
    const std::vector<std::string> before = split(readText, "\n"), after = split(usedText, "\n");
    if (after.size() < 2 || before.size() != after.size()) {
      named.add(name, 0, fileText, joined(usedText));
      continue;
    }
    // The file's own text of an item where its items can be told apart.
    const std::vector<std::string> fileItems = split(fileText, " \t");
    const bool ownItems = fileNumbering && fileItems.size() == before.size();
    for (size_t item = 0; item < after.size(); ++item)
      if (before[item] != after[item])
        named.add(name, item + 1, ownItems ? fileItems[item] : before[item], after[item]);
  }
}

void refuseSection(const char* section, const base_ini_file* file, const RefusedKeys& refused) {
  if (!base_ini_has(file, section)) {
    reportFileMessage("Error: the file has no %s section.\n", section);
    return;
  }
  reportFileMessage(
      "Error:      Invalid settings found in the %s section.\n"
      "            The section cannot be used.\n",
      section);
  NamedKeys named;
  for (const std::string& key : refused.keys()) {
    if (!named.nameNext()) continue;
    const char* colon = std::strchr(key.c_str(), ':');
    const char* name = colon ? colon + 1 : key.c_str();
    // A key of a section line holds no value.
    const char* text = base_ini_get(file, key.c_str());
    if (text)
      reportFileMessage("            The value \"%s\" (%s) is not valid.\n",
                        printableExcerpt(text, kFoundExcerpt).c_str(), name);
    else
      reportFileMessage("            The setting %s is missing.\n", name);
  }
  const int more = named.more();
  if (more == 1) reportFileMessage("            1 more setting of the %s section is not valid.\n", section);
  if (more > 1)
    reportFileMessage("            %d more settings of the %s section are not valid.\n", more, section);
}

}  // namespace voq
