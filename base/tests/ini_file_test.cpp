// The ini reader against iniparser_load itself, the independent reference:
// the same entries with the same values, and the same refusals, on texts
// made for each of its rules, on random texts of the bytes its rules turn
// on, and on the seeds of the settings-file and project-file fuzz targets.

#include "base/ini_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <iniparser/iniparser.h>

#include <cctype>
#include <cstdarg>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "testsupport/scratch.h"

namespace {

using testsupport::ScratchEnvironment;

// What iniparser said about the last file it loaded.
struct Complaints {
  int firstBadLine = 0;
  int badLines = 0;
  int tooLongLine = 0;
};
// Shared by the whole file because iniparser's error callback is a plain function with no context
// argument. It must be cleared before each load, or an earlier text's complaints would be taken
// for this one's.
Complaints complaints;

// Receives iniparser's errors in place of its own printing. The message is recognised by the start
// of its format string, and the arguments are then taken in the order iniparser passes them, file
// name first and line number second; taking the number without the name would read the wrong
// argument. Other messages are ignored.
int collect(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (std::strncmp(format, "iniparser: syntax error", 23) == 0) {
    static_cast<void>(va_arg(arguments, const char*));
    const int line = va_arg(arguments, int);
    if (complaints.badLines++ == 0) complaints.firstBadLine = line;
  } else if (std::strncmp(format, "iniparser: input line too long", 30) == 0) {
    static_cast<void>(va_arg(arguments, const char*));
    complaints.tooLongLine = va_arg(arguments, int);
  }
  va_end(arguments);
  return 0;
}

// Makes a text fit for a test message: bytes outside printable ASCII become escapes, so 0xC3 shows
// as \xC3. The backslash is escaped too, as \x5C, so that an escape in the output can't be
// confused with the same characters in the text.
std::string printable(const std::string& text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      shown += c;
    } else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

// The text parsed by both; any difference fails the test.
void expectSameAsIniparser(const std::string& text, const std::string& scratchPath) {
  SCOPED_TRACE("text: \"" + printable(text.substr(0, 400)) + "\"");
  ASSERT_TRUE(testsupport::writeFile(scratchPath, text));
  complaints = Complaints{};
  iniparser_set_error_callback(collect);
  dictionary* reference = iniparser_load(scratchPath.c_str());
  iniparser_set_error_callback(nullptr);

  base_ini_file* file = nullptr;
  base_ini_problem problem;
  const base_ini_result result = base_ini_parse(text.data(), text.size(), SIZE_MAX, &file, &problem);
  // Owns the result from here on, so the early return and the failing assertions below free it.
  const base::IniFilePtr parsed(file);
  if (!reference) {
    ASSERT_EQ(parsed, nullptr);
    // A line that is too long ends iniparser's load at once, even after syntax errors were
    // counted, so it is looked at first. Syntax errors alone let the load go on to the end, which
    // is why their full count can be compared.
    if (complaints.tooLongLine != 0) {
      EXPECT_EQ(result, BASE_INI_LINE_TOO_LONG);
      EXPECT_EQ(problem.line, complaints.tooLongLine);
    } else {
      EXPECT_EQ(result, BASE_INI_NOT_SETTINGS);
      EXPECT_EQ(problem.line, complaints.firstBadLine);
      EXPECT_EQ(problem.bad_lines, complaints.badLines);
    }
    return;
  }
  ASSERT_EQ(result, BASE_INI_OK) << "refused at line " << problem.line;
  ASSERT_NE(parsed, nullptr);
  EXPECT_EQ(base_ini_count(parsed.get()), static_cast<size_t>(reference->n));
  // The dictionary's size counts slots and its n counts entries, so the walk covers all slots and
  // passes over the ones without a key. With equal counts and every reference key found, the
  // reader can't hold extra entries either.
  for (ssize_t i = 0; i < reference->size; ++i) {
    const char* key = reference->key[i];
    if (!key) continue;
    SCOPED_TRACE("key: \"" + printable(key) + "\"");
    EXPECT_TRUE(base_ini_has(parsed.get(), key));
    const char* expected = reference->val[i];
    const char* value = base_ini_get(parsed.get(), key);
    // A section is stored as an entry without a value, so it has to be found by base_ini_has and
    // still give null here.
    if (!expected)
      EXPECT_EQ(value, nullptr);
    else
      EXPECT_STREQ(value, expected);
  }
  iniparser_freedict(reference);
}

struct Case {
  const char* label;
  std::string text;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.label; }

std::string repeat(const std::string& piece, size_t times) {
  std::string all;
  for (size_t i = 0; i < times; ++i) all += piece;
  return all;
}

const std::vector<Case>& rules() {
  // Texts with a zero byte inside are built with an explicit length, because a string made from a
  // bare literal ends at the first zero. The lines of 1022 and 1023 bytes come with and without a
  // newline, so that a line limit off by one shows.
  static const std::vector<Case> cases = {
      {"empty", ""},
      {"sections and keys", "[Version]\nfile_format = 5\nModel = VOQ16A\n\n[control]\ninput=3\n"},
      {"keys before a section", "a = 1\n[s]\nb = 2\n"},
      {"comments", "; c\n# c\n  ; c\n[s]\na = 1 ; c\nb = 2 # c\nc = ;\nd = #\n"},
      {"quotes", "[s]\na = \"x;y\" tail\nb = 'p#q'\nc = \"\"\nd = ''\ne = \"\nf = \"open\ng = \"a'b\"\n"},
      {"empty values", "[s]\na =\nb=\nc = \t\nd=;x\n"},
      {"case and blanks", "[ Sec ]\n  Key One  =  Value Two  \n[SEC]\nKEY one = again\n"},
      {"empty section names", "[a]\nx=1\n[]\ny=2\n[ ]\nz=3\n[]]\n"},
      {"a section named again by an empty name", "[Calibration]\nx=1\n[]o@trol]\ny=2\n[]\nz=3\n"},
      {"a section named again ends without blanks", "[ab cd]\n[]xy]\nk=1\n[]]]]]\nl=2\n"},
      {"section lines that are no sections", "[a\nb]\n[\n"},
      {"lines that are not settings", "[s]\nno equals\n= no key\nok = 1\nalso bad\n"},
      {"a key repeated", "[s]\na = 1\nA = 2\n[t]\n[s]\na = 3\n"},
      {"a section over a key", "[s]\na = 1\n[s:a]\n"},
      {"a key over a section", "[s:a]\n[s]\na = 1\n"},
      {"colons in names", "[a:b]\nc = 1\n[a]\nb:c = 2\n"},
      {"continuation", "[s]\na = one \\\n  two\\\nthree\nb = \\\n\n"},
      {"continuation at the end", "[s]\na = x\\"},
      {"carriage returns", "[s]\r\na = 1\r\nb = \"q\"\r\n"},
      {"one byte lines", "[s]\nx\n\ny"},
      {"an unended last line", "[s]\na = 1"},
      {"blank lines of all kinds", " \n\t\n\v\f\r\n"},
      {"zero bytes after the text", std::string("[s]\na=1\n") + std::string(5000, '\0')},
      {"a zero byte in a line", std::string("[s]\na=1\nb=2\0tail\nc=3\n", 22)},
      {"a zero byte starting a line", std::string("[s]\n\0x=1\nc=3\n", 13)},
      {"a zero byte after a continuation", std::string("[s]\na=x\\\n\0\nb=1\n", 16)},
      {"bytes above ASCII", "[S\xC3\x84]\nK\xC3\xA4y = v\xFF\n\xE9=1\n"},
      {"a line of 1022 bytes", "a=" + std::string(1020, 'x') + "\n"},
      {"a line of 1023 bytes", "a=" + std::string(1021, 'x') + "\n"},
      {"an unended line of 1023 bytes", "a=" + std::string(1021, 'x')},
      {"an unended line of 1022 bytes", "a=" + std::string(1020, 'x')},
      {"a long line joined", "a=" + std::string(600, 'x') + "\\\n" + std::string(600, 'y') + "\n"},
      {"a long section name", "[" + std::string(1000, 'S') + "]\n" + repeat("k=1\nl=2\n", 100)},
      {"many tiny keys", repeat("[s]\n", 2) +
                             [] {
                               std::string keys;
                               for (int i = 0; i < 3000; ++i)
                                 keys += "k" + std::to_string(i) + "=" + std::to_string(i % 7) + "\n";
                               return keys;
                             }()},
  };
  return cases;
}

class IniFileRule : public testing::TestWithParam<Case> {};

TEST_P(IniFileRule, ReadsAsIniparserReads) {
  ScratchEnvironment env;
  expectSameAsIniparser(GetParam().text, env.path("rule.ini"));
}

// Test names may hold only letters, digits and underscores and must differ, so a new label has to
// stay distinct after each other character turns into an underscore: "a-b" and "a b" would clash.
INSTANTIATE_TEST_SUITE_P(Rules, IniFileRule, testing::ValuesIn(rules()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name;
                           for (const char c : std::string(info.param.label))
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

// Texts of the bytes iniparser's rules turn on, in lines of random length.
TEST(IniFile, ReadsRandomTextsAsIniparserReads) {
  ScratchEnvironment env;
  const std::string path = env.path("random.ini");
  // Newline, equals sign and x stand in the list twice, so each is drawn 2 times in 24; a newline
  // about every 12 bytes gives a text several short lines.
  const char alphabet[] = {'[',  ']', '=', ';', '#', '"', '\'', ' ',    '\t', '\\', '\n', '\n',
                           '\r', ':', 'a', 'B', 'c', '1', '\0', '\xC3', 'x',  'x',  'y',  '='};
  for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    std::mt19937 random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    for (int text = 0; text < 300; ++text) {
      std::string bytes;
      const int length = std::uniform_int_distribution<int>(0, 200)(random);
      for (int i = 0; i < length; ++i)
        bytes += alphabet[std::uniform_int_distribution<size_t>(0, sizeof alphabet - 1)(random)];
      expectSameAsIniparser(bytes, path);
      // An assertion that fails inside the helper leaves only the helper, so the loop has to stop
      // itself.
      if (HasFailure()) return;
    }
  }
}

// Collects files at every depth by calling itself for each folder. A folder that can't be opened
// gives an empty list rather than an error, so the caller has to notice when nothing was found.
std::vector<std::string> filesUnder(const std::string& folder) {
  std::vector<std::string> files;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return files;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = folder + "/" + name;
    if (entry->d_type == DT_DIR) {
      for (const std::string& file : filesUnder(path)) files.push_back(file);
    } else {
      files.push_back(path);
    }
  }
  closedir(dir);
  return files;
}

// The project file's seeds hold the WAVE pair after a separator; the text
// before it is the project.
TEST(IniFile, ReadsTheFuzzSeedsAsIniparserReads) {
  ScratchEnvironment env;
  const std::string path = env.path("seed.ini");
  size_t seeds = 0;
  for (const char* target : {"settings_file", "project_file"}) {
    for (const std::string& seed : filesUnder(std::string(VOQ_SOURCE_DIR) + "/fuzz/corpus/" + target)) {
      SCOPED_TRACE(seed);
      std::string text = testsupport::readFile(seed);
      // Without a separator find gives npos and substr keeps the whole text, so a seed that has
      // none passes through unchanged.
      text = text.substr(0, text.find("\n--voq-fuzz-part--\n"));
      expectSameAsIniparser(text, path);
      ++seeds;
      if (HasFailure()) return;
    }
  }
  // Keeps the test from passing on a missing or empty corpus, where the loops would compare
  // nothing.
  EXPECT_GT(seeds, 100u);
}

TEST(IniFile, LooksKeysUpInLowerCase) {
  const std::string text = "[Setup]\nSpeaker_FMT = 7.1\n[empty]\n";
  base_ini_file* file = nullptr;
  ASSERT_EQ(base_ini_parse(text.data(), text.size(), SIZE_MAX, &file, nullptr), BASE_INI_OK);
  const base::IniFilePtr parsed(file);
  EXPECT_STREQ(base_ini_get(file, "SETUP:speaker_fmt"), "7.1");
  EXPECT_EQ(base_ini_get(file, "empty"), nullptr);
  EXPECT_TRUE(base_ini_has(file, "Empty"));
  EXPECT_FALSE(base_ini_has(file, "setup:missing"));
  EXPECT_EQ(base_ini_get(nullptr, "setup:speaker_fmt"), nullptr);
}

TEST(IniFile, SaysTheFirstLineThatIsNotASetting) {
  const std::string text =
      "[s]\na = 1\n  \x01 first bad line, long enough to be cut somewhere after 63 bytes\nb\n";
  base_ini_file* file = nullptr;
  base_ini_problem problem;
  EXPECT_EQ(base_ini_parse(text.data(), text.size(), SIZE_MAX, &file, &problem), BASE_INI_NOT_SETTINGS);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(problem.line, 3);
  EXPECT_EQ(problem.bad_lines, 2);
  // The first two lines take 4 + 6 = 10 bytes, so the quoted text starts with the third line's own
  // leading blanks and is cut at 63 bytes.
  EXPECT_EQ(std::string(problem.text), text.substr(10, 63));
}

// The table holds at most the entries allowed: one more refuses the text at
// its line; a key set again is no new entry.
TEST(IniFile, RefusesMoreEntriesThanAllowed) {
  const std::string text = "[s]\na = 1\na = 2\nb = 3\n\nc = 4\n";
  base_ini_file* file = nullptr;
  base_ini_problem problem;
  EXPECT_EQ(base_ini_parse(text.data(), text.size(), 4, &file, &problem), BASE_INI_OK);
  base_ini_free(file);
  EXPECT_EQ(base_ini_parse(text.data(), text.size(), 3, &file, &problem), BASE_INI_TOO_MANY_ENTRIES);
  // The variable still held the freed pointer, so null here shows that a refusal clears the
  // output.
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(problem.line, 6);
}

}  // namespace
