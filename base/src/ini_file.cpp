// The ini text parsed as iniparser 4.1's iniparser_load parses a file: its
// loop of fgets into a line of 1024 bytes, kept step for step on the bytes
// in memory, and its line rules (the sscanf patterns written out), but each
// key is set in a hash table instead of a list searched from the start.
// Every string the table holds (sections, keys, values) lies in one
// character arena; a key's entry holds its section and its name apart, so
// that a long section name is held once, not once per key.

#include "base/ini_file.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr size_t kLineSize = 1024;  // iniparser's ASCIILINESZ
constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kLargestText = size_t{256} << 20;

bool isSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string_view stripped(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
  return text;
}

// ==== Hashing: FNV-1a over the bytes, from a basis drawn once per process
// (so that no file can be made whose keys all meet), then mixed.

uint64_t hashBasis() {
  static const uint64_t basis = [] {
    std::random_device device;
    return (uint64_t{device()} << 32 ^ device()) ^ 0xcbf29ce484222325ULL;
  }();
  return basis;
}

uint64_t hashOn(uint64_t state, std::string_view bytes) {
  for (const char c : bytes) state = (state ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
  return state;
}

uint64_t hashEnd(uint64_t state) {
  state ^= state >> 33;
  state *= 0xff51afd7ed558ccdULL;
  state ^= state >> 33;
  state *= 0xc4ceb9fe1a85ec53ULL;
  return state ^ (state >> 33);
}

// A key as its parts: "section" for a section line, "section" ":" "name"
// for a key.
struct Parts {
  std::string_view part[3];

  size_t size() const { return part[0].size() + part[1].size() + part[2].size(); }
  bool operator==(const Parts& other) const {
    if (size() != other.size()) return false;
    size_t a = 0, aAt = 0, b = 0, bAt = 0;
    while (true) {
      while (a < 3 && aAt == part[a].size()) ++a, aAt = 0;
      while (b < 3 && bAt == other.part[b].size()) ++b, bAt = 0;
      if (a == 3 || b == 3) return true;
      const size_t n = std::min(part[a].size() - aAt, other.part[b].size() - bAt);
      if (std::memcmp(part[a].data() + aAt, other.part[b].data() + bAt, n) != 0) return false;
      aAt += n;
      bAt += n;
    }
  }
};

}  // namespace

struct base_ini_file {
  struct Entry {
    uint32_t section, sectionSize;
    uint32_t name, nameSize;  // kNone for a section line
    uint32_t value;           // kNone without value
  };

  std::vector<char> arena;
  std::vector<Entry> entries;
  // A slot holds its entry's number + 1 in its low half (0: free) and the
  // high half of the entry's hash above; the table has room for every line,
  // so it never grows.
  std::vector<uint64_t> slots;
  size_t maxEntries = 0;

  static constexpr uint64_t kTag = ~uint64_t{0} << 32;

  std::string_view string(uint32_t at, uint32_t size) const { return {arena.data() + at, size}; }

  Parts partsOf(const Entry& entry) const {
    if (entry.name == kNone) return {{string(entry.section, entry.sectionSize), {}, {}}};
    return {{string(entry.section, entry.sectionSize), ":", string(entry.name, entry.nameSize)}};
  }

  // The slot of the key: the one that holds its entry, or the free one
  // where it goes.
  const uint64_t& slotOf(const Parts& key, uint64_t hash) const {
    const size_t mask = slots.size() - 1;
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
      const uint64_t& slot = slots[at];
      if (slot == 0) return slot;
      if ((slot & kTag) == (hash & kTag) && partsOf(entries[(slot & ~kTag) - 1]) == key) return slot;
    }
  }

  const Entry* find(std::string_view key) const {
    if (slots.empty()) return nullptr;
    const uint64_t slot = slotOf({{key, {}, {}}}, hashEnd(hashOn(hashBasis(), key)));
    return slot == 0 ? nullptr : &entries[(slot & ~kTag) - 1];
  }

  uint32_t keep(std::string_view text) {
    const auto at = static_cast<uint32_t>(arena.size());
    arena.insert(arena.end(), text.begin(), text.end());
    arena.push_back('\0');
    return at;
  }

  // Room for `lines` entries, at most maxEntries of them.
  void makeRoom(size_t lines) {
    const size_t most = std::min(lines, maxEntries) + 1;
    size_t size = 16;
    while (size < 2 * most) size *= 2;
    slots.assign(size, 0);
    entries.reserve(most);
  }

  // Sets the key (dictionary_set): a new entry, or the value of the one
  // there; false when a new one would be more than maxEntries. The section
  // and the name are in the arena already.
  bool set(const Entry& key, uint64_t hash, std::string_view value, bool hasValue) {
    auto& slot = const_cast<uint64_t&>(slotOf(partsOf(key), hash));
    if (slot == 0 && entries.size() == maxEntries) return false;
    const uint32_t kept = hasValue ? keep(value) : kNone;
    if (slot != 0) {
      entries[(slot & ~kTag) - 1].value = kept;
      return true;
    }
    entries.push_back(key);
    entries.back().value = kept;
    slot = (hash & kTag) | entries.size();
    return true;
  }
};

namespace {

// ==== One line (iniparser_line)

enum class LineKind { skipped, section, value, error };

struct Line {
  LineKind kind = LineKind::skipped;
  std::string_view name;   // the section's or the key's, as written
  std::string_view value;  // of a key
  size_t size = 0;         // of the line without blanks around it
};

std::string_view runUntil(std::string_view text, std::string_view stops) {
  return text.substr(0, std::min(text.find_first_of(stops), text.size()));
}

std::string_view skipSpaces(std::string_view text) {
  while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
  return text;
}

Line readLine(std::string_view raw) {
  const std::string_view line = stripped(raw);
  Line read;
  if (line.empty() || line[0] == '#' || line[0] == ';') return read;
  if (line[0] == '[' && line.back() == ']') {
    // "[%[^]]": an empty name leaves the section as it was.
    read.kind = LineKind::section;
    read.name = stripped(runUntil(line.substr(1), "]"));
    if (line[1] == ']') read.name = std::string_view(nullptr, 0);
    read.size = line.size();
    return read;
  }
  // "%[^=] = ...": a key of at least one byte, then '='.
  const size_t equals = line.find('=');
  if (equals == 0 || equals == std::string_view::npos) {
    read.kind = LineKind::error;
    return read;
  }
  read.kind = LineKind::value;
  read.name = stripped(line.substr(0, equals));
  const std::string_view after = skipSpaces(line.substr(equals + 1));
  if (after.size() >= 2 && (after[0] == '"' || after[0] == '\'') && after[1] != after[0]) {
    // "\"%[^\"]\"" or "'%[^']'": kept as it stands, the closing quote or not.
    read.value = runUntil(after.substr(1), std::string_view(&after[0], 1));
  } else if (!after.empty() && after[0] != ';' && after[0] != '#') {
    // "%[^;#]"
    read.value = stripped(runUntil(after, ";#"));
    if (read.value == "\"\"" || read.value == "''") read.value = {};
  }
  return read;
}

// ==== The bytes as fgets hands them out

class Lines {
 public:
  Lines(const char* text, size_t size) : text_(text), size_(size) {}

  // fgets(into, count, file): at most count - 1 bytes, up to a line feed;
  // false when none was left.
  bool next(char* into, size_t count) {
    size_t n = 0;
    while (n + 1 < count) {
      if (at_ == size_) {
        ended_ = true;
        break;
      }
      const char c = text_[at_++];
      into[n++] = c;
      if (c == '\n') break;
    }
    if (n == 0) return false;
    into[n] = '\0';
    return true;
  }
  // feof: the last read ran into the end of the text.
  bool ended() const { return ended_; }

 private:
  const char* text_;
  size_t size_;
  size_t at_ = 0;
  bool ended_ = false;
};

void lowerInPlace(char* text, size_t size) {
  for (size_t i = 0; i < size; ++i) text[i] = lower(text[i]);
}

struct Parser {
  base_ini_file& file;
  base_ini_problem& problem;
  // The current section: its place in the arena and its hash with ':'.
  uint32_t section = 0, sectionSize = 0;
  uint64_t sectionHash = 0;

  // Keeps a name in lower case; its place in the arena.
  uint32_t keepLowered(std::string_view name) {
    const uint32_t at = file.keep(name);
    lowerInPlace(file.arena.data() + at, name.size());
    return at;
  }

  // iniparser lowers the name into the line's size less one: a section
  // named again by "[]" loses what lies beyond it ("[abc]" then "[]" names
  // "a"), without the blanks that end it.
  bool startSection(std::string_view name, size_t lineSize) {
    if (name.data() != nullptr) {
      section = keepLowered(name);
      sectionSize = static_cast<uint32_t>(name.size());
    } else {
      const std::string_view again = stripped(file.string(section, sectionSize)).substr(0, lineSize - 1);
      if (again.size() != sectionSize) {
        const std::string kept(again);
        section = file.keep(kept);
        sectionSize = static_cast<uint32_t>(kept.size());
      }
    }
    const std::string_view lowered = file.string(section, sectionSize);
    const uint64_t hash = hashOn(hashBasis(), lowered);
    sectionHash = hashOn(hash, ":");
    return file.set({section, sectionSize, kNone, 0, kNone}, hashEnd(hash), {}, false);
  }

  bool setKey(std::string_view name, std::string_view value) {
    const uint32_t at = keepLowered(name);
    const auto size = static_cast<uint32_t>(name.size());
    const uint64_t hash = hashEnd(hashOn(sectionHash, file.string(at, size)));
    return file.set({section, sectionSize, at, size, kNone}, hash, value, true);
  }

  void notASetting(int number, const char* line) {
    if (problem.bad_lines++ == 0) {
      problem.line = number;
      const size_t kept = strnlen(line, sizeof problem.text - 1);
      std::memcpy(problem.text, line, kept);
      problem.text[kept] = '\0';
    }
  }

  // iniparser_load's loop; the line too long, or one entry too many, ends
  // it.
  base_ini_result run(const char* text, size_t size) {
    file.keep("");  // the section "" of keys before the first
    sectionHash = hashOn(hashBasis(), ":");
    file.makeRoom(static_cast<size_t>(std::count(text, text + size, '\n')) + 1);
    Lines lines(text, size);
    char line[kLineSize + 1] = {};
    size_t last = 0;
    for (int number = 1; lines.next(line + last, kLineSize - last); ++number) {
      long end = static_cast<long>(std::strlen(line)) - 1;
      if (end <= 0) continue;
      if (line[end] != '\n' && !lines.ended()) {
        problem.line = number;
        return BASE_INI_LINE_TOO_LONG;
      }
      while (end >= 0 && (line[end] == '\n' || isSpace(line[end]))) line[end--] = '\0';
      if (end < 0) end = 0;
      if (line[end] == '\\') {
        last = static_cast<size_t>(end);
        continue;
      }
      last = 0;
      const Line read = readLine(line);
      const bool kept = read.kind == LineKind::section ? startSection(read.name, read.size)
                        : read.kind == LineKind::value ? setKey(read.name, read.value)
                                                       : true;
      if (!kept) {
        problem.line = number;
        return BASE_INI_TOO_MANY_ENTRIES;
      }
      if (read.kind == LineKind::error) notASetting(number, line);
    }
    return problem.bad_lines > 0 ? BASE_INI_NOT_SETTINGS : BASE_INI_OK;
  }
};

}  // namespace

extern "C" {

base_ini_result base_ini_parse(const char* text, size_t size, size_t max_entries, base_ini_file** file,
                               base_ini_problem* problem) {
  base_ini_problem ignored;
  base_ini_problem& said = problem ? *problem : ignored;
  said = base_ini_problem{};
  *file = nullptr;
  if (size > kLargestText) return said.result = BASE_INI_NO_MEMORY;
  try {
    auto parsed = std::make_unique<base_ini_file>();
    parsed->maxEntries = std::min<size_t>(max_entries, kNone - 1);
    parsed->arena.reserve(size + size / 4 + 16);
    Parser parser{*parsed, said};
    said.result = parser.run(text, size);
    if (said.result == BASE_INI_OK) *file = parsed.release();
    return said.result;
  } catch (const std::bad_alloc&) {
    return said.result = BASE_INI_NO_MEMORY;
  }
}

const char* base_ini_get(const base_ini_file* file, const char* key) {
  if (!file || !key) return nullptr;
  // iniparser_getstring lowers at most 1024 bytes of the key.
  char lowered[kLineSize + 1];
  const size_t size = strnlen(key, kLineSize);
  std::memcpy(lowered, key, size);
  lowerInPlace(lowered, size);
  const auto* entry = file->find(std::string_view(lowered, size));
  return entry && entry->value != kNone ? file->arena.data() + entry->value : nullptr;
}

int base_ini_has(const base_ini_file* file, const char* key) {
  if (!file || !key) return 0;
  char lowered[kLineSize + 1];
  const size_t size = strnlen(key, kLineSize);
  std::memcpy(lowered, key, size);
  lowerInPlace(lowered, size);
  return file->find(std::string_view(lowered, size)) != nullptr;
}

size_t base_ini_count(const base_ini_file* file) { return file ? file->entries.size() : 0; }

void base_ini_free(base_ini_file* file) { delete file; }

}  // extern "C"
