#pragma once
// The text of a measurement project changed key by key, and copies of the
// fixture project made from it, for tests that open projects.
//
//   const std::string path = fixtureCopyWith(folder, "changed", [](std::string text) {
//     return withKey(text, "mixer", "gain_trim_ch1", "-7.000000");
//   });

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "fixture_project.h"
#include "measurement_wav.h"
#include "testsupport/scratch.h"

// The project text with the key of the section set to the value (added
// when the section lacks it), or removed when the value is null. Bytes
// stay bytes: a value need not be UTF-8.
inline std::string withKey(const std::string& text, const std::string& section, const std::string& key,
                           const char* value) {
  const size_t start = text.find("[" + section + "]");
  EXPECT_NE(start, std::string::npos) << section;
  if (start == std::string::npos) return text;
  const size_t end = std::min(text.find("\n[", start + 1), text.size());
  std::vector<std::string> lines;
  for (size_t from = start; from <= end;) {
    const size_t to = std::min(text.find('\n', from), end);
    lines.push_back(text.substr(from, to - from));
    from = to + 1;
  }
  const auto keyOf = [](const std::string& line) {
    std::string name = line.substr(0, line.find('='));
    name.erase(name.find_last_not_of(" \t") + 1);
    name.erase(0, std::min(name.find_first_not_of(" \t"), name.size()));
    return name;
  };
  std::string keyColumn = key;
  keyColumn.resize(std::max<size_t>(key.size(), 30), ' ');
  bool found = false;
  for (size_t i = lines.size() - 1; i >= 1; --i) {
    if (keyOf(lines[i]) != key) continue;
    found = true;
    if (value)
      lines[i] = keyColumn + " = " + value;
    else
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (!found && value) lines.insert(lines.begin() + 1, keyColumn + " = " + value);
  std::string sectionText;
  for (size_t i = 0; i < lines.size(); ++i) sectionText += (i > 0 ? "\n" : "") + lines[i];
  return text.substr(0, start) + sectionText + "\n" + text.substr(end);
}

// The text without the sections of these names.
inline std::string withoutSections(std::string text, const std::vector<std::string>& sections) {
  for (const std::string& section : sections) {
    const size_t start = text.find("[" + section + "]");
    if (start == std::string::npos) continue;
    const size_t end = std::min(text.find("\n[", start + 1), text.size());
    text.erase(start, end - start);
  }
  return text;
}

// A copy of the fixture project in `folder` under `base` + ".voqc", its text
// changed by `edit`, with the fixture's WAVE files beside it; its path. The
// fixture is copied first into `staging`.
inline std::string fixtureCopyWith(const std::string& staging, const std::string& folder,
                                   const std::string& base,
                                   const std::function<std::string(std::string)>& edit) {
  const std::string copied = fixture::copyProject(staging);
  const ProjectFileNames from = projectFileNames(copied);
  const std::string path = folder + "/" + base + ".voqc";
  const ProjectFileNames to = projectFileNames(path);
  EXPECT_TRUE(juce::File(from.excitation).copyFileTo(juce::File(to.excitation)));
  EXPECT_TRUE(juce::File(from.measurement).copyFileTo(juce::File(to.measurement)));
  EXPECT_TRUE(testsupport::writeFile(path, edit(testsupport::readFile(copied))));
  return path;
}
