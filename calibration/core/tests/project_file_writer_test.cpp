// The writers of the project-file sections and of the dsp_params section:
// the text against golden files checked by hand against the key tables,
// the text form of the dsp_params section, and failures that leave the
// stream untouched.

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <regex>
#include <sstream>

#include "ini_walk.h"
#include "project_file.h"
#include "project_file_fixture.h"

namespace {

using projectfiletest::firstDifference;
using projectfiletest::golden;
using projectfiletest::makeProject;
using projectfiletest::written;
using projectfiletest::writtenDspParams;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

// The value of "key" in a dump, or "<missing>".
std::string valueOf(const std::string& dump, const std::string& key) {
  for (const std::string& line : linesOf(dump))
    if (line.compare(0, key.size(), key) == 0 && line.size() > 33 &&
        line.find_first_not_of(' ', key.size()) == 31)
      return line.substr(33);
  return "<missing>";
}

TEST(ProjectFileWriters, WriteTheGoldenFiles) {
  const auto state = makeProject();
  const struct {
    const char* golden;
    projectfiletest::Writer writer;
  } cases[] = {{"project_settings.ini", writeProjectSettings},
               {"project_mixer.ini", writeProjectMixer},
               {"project_presets.ini", writeProjectPresets}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.golden);
    int result = -1;
    const std::string text = written(c.writer, *state, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(firstDifference(golden(c.golden), text), "");
  }
  int result = -1;
  EXPECT_EQ(firstDifference(golden("dsp_params.ini"), writtenDspParams(state->dsp, &result)), "");
  EXPECT_EQ(result, 0);
}

// The text made without the dictionary is the dump's, for the small project
// and for one with every position, loudspeaker and room in use; a state the
// writer refuses gives none.
TEST(ProjectFileWriters, TheSettingsTextIsTheDumpsText) {
  const auto state = makeProject();
  const auto full = makeProject();
  full->measurement.nchan_mic = PROJECT_MAX_MICS;
  full->measurement.nchan_spk = PROJECT_MAX_SPEAKERS;
  full->measurement.nrooms = PROJECT_MAX_ROOMS;
  for (const ProjectState* s : {state.get(), full.get()}) {
    int result = -1;
    const std::string dump = written(writeProjectSettings, *s, &result);
    ASSERT_EQ(result, 0);
    EXPECT_EQ(firstDifference(dump, projectSettingsText(*s)), "");
  }
  full->measurement.nchan_mic = PROJECT_MAX_MICS + 1;
  EXPECT_EQ(projectSettingsText(*full), "");
}

// The spellings that differ on purpose between the project file and the
// dsp_params section, and the whole-number forms of the project file.
TEST(ProjectFileWriters, KeepTheFormsOfEachFile) {
  const auto state = makeProject();
  const std::string mixer = written(writeProjectMixer, *state);
  const std::string presets = written(writeProjectPresets, *state);
  const std::string dsp = writtenDspParams(state->dsp);
  EXPECT_EQ(valueOf(mixer, "cross_over_1_f_Hz"), "80");
  EXPECT_EQ(valueOf(presets, "cross_over_1_f_Hz"), "80");
  EXPECT_EQ(valueOf(dsp, "cross_over_1_f_Hz"), "80.699997");
  EXPECT_EQ(valueOf(mixer, "bass_hp_Hz"), "35");
  EXPECT_EQ(valueOf(mixer, "bass_hp"), "1");
  EXPECT_EQ(valueOf(presets, "bass_hp_Hz"), "35");
  EXPECT_EQ(valueOf(dsp, "bass_hp_Hz"), "34.599998");
  EXPECT_EQ(valueOf(mixer, "qfct_ch1_eq1"), "0.700000");
  EXPECT_EQ(valueOf(dsp, "eq_qcft_0_0"), "0.700000");
  EXPECT_EQ(valueOf(mixer, "ignore_sub"), "1");
  EXPECT_EQ(valueOf(dsp, "ignore_subs"), "1");
  EXPECT_EQ(valueOf(mixer, "groups_ch2_eq1"), "2");
  EXPECT_EQ(valueOf(dsp, "eq_grps_1_0"), "2");
  EXPECT_EQ(valueOf(presets, "grps_ch1_eq1"), "<missing>");
  EXPECT_EQ(valueOf(dsp, "spk_L"), "18446744073709551615");
  // Only the loudspeakers in use: three of them.
  EXPECT_EQ(valueOf(mixer, "gain_trim_ch3"), "-1.000000");
  EXPECT_EQ(valueOf(mixer, "gain_trim_ch4"), "<missing>");
}

TEST(ProjectFileWriters, RoundTheSubsonicFrequencyAndTruncateCrossovers) {
  auto state = makeProject();
  const struct {
    float subsonicHz, crossoverHz;
    const char *subsonicText, *switchText, *crossoverText;
  } cases[] = {
      {34.5f, 99.99f, "35", "1", "99"}, {20.4f, 300.0f, "20", "1", "300"}, {0.0f, 20.0f, "0", "0", "20"}};
  for (const auto& c : cases) {
    state->dsp.bass_hp_Hz = c.subsonicHz;
    state->dsp.cross_over_2.f_Hz = c.crossoverHz;
    const std::string mixer = written(writeProjectMixer, *state);
    EXPECT_EQ(valueOf(mixer, "bass_hp_Hz"), c.subsonicText);
    EXPECT_EQ(valueOf(mixer, "bass_hp"), c.switchText);
    EXPECT_EQ(valueOf(mixer, "cross_over_2_f_Hz"), c.crossoverText);
  }
}

// An empty line, the section line, 1903 key lines "%-30s = %s" and two
// empty lines; every array whole, whatever the counts in use.
TEST(DspParamsFile, HoldsEveryFieldWhateverTheCountsInUse) {
  auto state = makeProject();
  state->measurement.nchan_spk = 2;
  state->dsp.neq = 10;
  const std::vector<std::string> lines = linesOf(writtenDspParams(state->dsp));
  ASSERT_EQ(lines.size(), 1907u);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "[dsp_params]");
  EXPECT_EQ(lines[1905], "");
  EXPECT_EQ(lines[1906], "");
  const std::regex keyLine("[a-zA-Z0-9_]+ *= [-0-9.]+");
  for (size_t i = 2; i < 1905; ++i) {
    EXPECT_TRUE(std::regex_match(lines[i], keyLine)) << lines[i];
    EXPECT_EQ(lines[i].find(" = "), 30u) << lines[i];
  }
  const std::string text = writtenDspParams(state->dsp);
  EXPECT_EQ(valueOf(text, "neq"), "10");
  EXPECT_EQ(valueOf(text, "gain_trim_15"), "15.250000");
  EXPECT_EQ(valueOf(text, "eq_type_15_21"), "1");
  EXPECT_EQ(valueOf(text, "eq_freq_15_21"), "2215.000000");
  EXPECT_EQ(valueOf(text, "eq_grps_15_21"), "1");
  EXPECT_EQ(valueOf(text, "spk_gain_15"), "-14.500000");
}

// "%f" of the largest floats needs 47 characters: the value is whole.
TEST(DspParamsFile, WritesTheLargestFloatsWhole) {
  auto state = makeProject();
  state->dsp.gain_trim[3] = -FLT_MAX;
  state->dsp.eq_cells[15][21].freq = FLT_MAX;
  state->dsp.hp_immersive_on_gain = -FLT_MAX;
  char expected[128];
  std::snprintf(expected, sizeof expected, "%f", static_cast<double>(FLT_MAX));
  int result = -1;
  const std::string text = writtenDspParams(state->dsp, &result);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(valueOf(text, "gain_trim_3"), std::string("-") + expected);
  EXPECT_EQ(valueOf(text, "eq_freq_15_21"), expected);
  EXPECT_EQ(valueOf(text, "hp_immersive_on_gain"), std::string("-") + expected);
  EXPECT_EQ(std::strlen(expected) + 1, 47u);
}

// The dictionary made to fail: creating it (5, with the message) or
// storing the n-th key (1); the stream receives nothing.
class FailingDictionary : public ::testing::Test {
 protected:
  ~FailingDictionary() override { projectfile::dictionaryFunctions = saved_; }

  static dictionary* noDictionary(size_t) { return nullptr; }
  static int failingSet(dictionary* dict, const char* key, const char* value) {
    return --setsLeft == 0 ? -1 : dictionary_set(dict, key, value);
  }

  static int setsLeft;

 private:
  projectfile::DictionaryFunctions saved_ = projectfile::dictionaryFunctions;
};

int FailingDictionary::setsLeft = 0;

TEST_F(FailingDictionary, LeavesTheStreamEmpty) {
  const auto state = makeProject();
  const struct {
    const char* label;
    std::function<std::string(int*)> write;
  } writers[] = {
      {"settings", [&](int* r) { return written(writeProjectSettings, *state, r); }},
      {"mixer", [&](int* r) { return written(writeProjectMixer, *state, r); }},
      {"presets", [&](int* r) { return written(writeProjectPresets, *state, r); }},
      {"dsp_params", [&](int* r) { return writtenDspParams(state->dsp, r); }},
  };
  for (const auto& w : writers) {
    SCOPED_TRACE(w.label);
    int result = 0;
    projectfile::dictionaryFunctions.create = noDictionary;
    testing::internal::CaptureStderr();
    EXPECT_EQ(w.write(&result), "");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: could not create dictionary.\n");
    EXPECT_EQ(result, 5);

    projectfile::dictionaryFunctions.create = dictionary_new;
    for (int failing : {1, 2, 150}) {
      projectfile::dictionaryFunctions.set = failingSet;
      setsLeft = failing;
      EXPECT_EQ(w.write(&result), "");
      EXPECT_EQ(result, 1);
    }
    projectfile::dictionaryFunctions.set = dictionary_set;
  }
}

// Each preset is a dump of its own: one that fails ends the writer, and the
// presets before it stay in the stream, closed as they were.
TEST_F(FailingDictionary, APresetThatFailsKeepsThePresetsBeforeIt) {
  const auto state = makeProject();
  const std::string whole = written(writeProjectPresets, *state);
  const size_t second = whole.find("\n[preset_2]\n");
  ASSERT_NE(second, std::string::npos);
  const std::string first = whole.substr(0, second);
  int setsOfOnePreset = 1;  // the section
  for (const std::string& line : linesOf(first)) setsOfOnePreset += line.find(" = ") == 30 ? 1 : 0;

  projectfile::dictionaryFunctions.set = failingSet;
  setsLeft = setsOfOnePreset + 3;
  int result = 0;
  EXPECT_EQ(written(writeProjectPresets, *state, &result), first);
  EXPECT_EQ(result, 1);
}

}  // namespace
