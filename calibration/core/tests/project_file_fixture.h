#pragma once
// Shared by the project-file tests: a hand-made project, sections written
// into text, golden files, and small ini files built key by key.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project_state.h"
#include "testsupport/scratch.h"

namespace projectfiletest {

// The byte patternedProject fills a project with.
constexpr unsigned char kPattern = 0x5a;

// Three loudspeakers, two microphone positions, preset 3 selected, masks
// with bit 63 set, 24-character names, neq 12, a crossover at 80.7 Hz and
// a subsonic frequency of 34.6 Hz; every field holds a distinct value.
std::unique_ptr<ProjectState> makeProject();

// A test with a scratch folder to write files into.
class ScratchFileTest : public ::testing::Test {
 protected:
  // Writes the text into the scratch folder; the file's path.
  std::string file(const std::string& text, const std::string& name = "project.voqc");

  testsupport::ScratchEnvironment scratch_;
};

// A record with every byte set to `byte`.
std::unique_ptr<ProjectState> patternedProject(unsigned char byte);

// What a writer puts into an empty stream, and its result.
using Writer = int (*)(const ProjectState&, FILE*);
std::string written(Writer writer, const ProjectState& state, int* result = nullptr);
std::string writtenDspParams(const DspParams& params, int* result = nullptr);

// A checked-in golden file of tests/golden/.
std::string golden(const std::string& name);

// An ini file as the tests write it: "section:key" = value lines in order,
// sections in the order they first appear.
class IniText {
 public:
  IniText() = default;
  IniText(std::initializer_list<std::pair<std::string, std::string>> entries) : entries_(entries) {}
  // The keys of a dump as a writer makes it ("%-30s = %s" lines).
  static IniText parse(const std::string& dump);

  IniText& set(const std::string& key, const std::string& value);
  IniText& remove(const std::string& key);
  std::string text() const;

 private:
  std::vector<std::pair<std::string, std::string>> entries_;
};

// The smallest settings file the reader accepts: the required keys, no
// loudspeakers and no microphone positions.
IniText minimalSettings();

// The first line where two texts differ, for readable failures.
std::string firstDifference(const std::string& expected, const std::string& actual);

}  // namespace projectfiletest
