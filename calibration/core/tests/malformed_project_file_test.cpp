// Project files and records that do not fit: counts beyond the arrays,
// negative counts, binary garbage, empty files and over-long lines. Every
// reader refuses them without touching memory past an array (the sanitizer
// build runs these too), and the writers write nothing.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "project_file.h"
#include "project_file_fixture.h"

namespace {

using projectfiletest::IniText;
using projectfiletest::makeProject;
using projectfiletest::minimalSettings;
using projectfiletest::written;

using MalformedProjectFile = projectfiletest::ScratchFileTest;

// A count the record has no room for refuses the file before any entry is
// read, and the count itself is not stored.
TEST_F(MalformedProjectFile, CountsBeyondTheRecordAreRefused) {
  const struct {
    const char* key;
    const char* value;
    int32_t MeasurementSettings::*count;
  } cases[] = {{"measurement:nchan_spk", "17", &MeasurementSettings::nchan_spk},
               {"measurement:nchan_spk", "-1", &MeasurementSettings::nchan_spk},
               {"measurement:nchan_spk", "0x7fffffff", &MeasurementSettings::nchan_spk},
               {"measurement:nchan_mic", "33", &MeasurementSettings::nchan_mic},
               {"measurement:nchan_mic", "-2", &MeasurementSettings::nchan_mic},
               {"measurement:nrooms", "5", &MeasurementSettings::nrooms},
               {"measurement:nrooms", "-1", &MeasurementSettings::nrooms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + c.value);
    IniText ini = minimalSettings();
    ini.set(c.key, c.value);
    for (int i = 1; i <= 40; ++i) {
      ini.set("measurement:chmap_spk_" + std::to_string(i), "1");
      ini.set("measurement:names_spk_" + std::to_string(i), "S");
      ini.set("measurement:names_mic_" + std::to_string(i), "M");
      ini.set("measurement:rooms_" + std::to_string(i), "1");
      ini.set("main:spk_auto_link_1_" + std::to_string(i), "1");
      ini.set("noise:spk_gain_" + std::to_string(i), "1");
    }
    auto state = makeProject();
    const auto before = makeProject();
    EXPECT_EQ(readProjectSettings(file(ini.text()).c_str(), *state), 1);
    EXPECT_EQ(state->measurement.*c.count, before->measurement.*c.count);
  }
}

TEST_F(MalformedProjectFile, BrokenFilesAreRefused) {
  std::mt19937 random(26);
  std::string garbage(4096, '\0');
  for (char& c : garbage) c = static_cast<char>(random() & 0xff);
  const std::string longLines = "[format]\nsoftware_type = " + std::string(5000, '7') + "\n" + "[" +
                                std::string(5000, 'm') + "]\n" + std::string(5000, '=') + "\n";
  const struct {
    const char* label;
    std::string text;
  } cases[] = {{"binary garbage", garbage}, {"an empty file", ""}, {"lines of 5000 characters", longLines}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string path = file(c.text);
    auto state = makeProject();
    testing::internal::CaptureStderr();
    EXPECT_EQ(readProjectSettings(path.c_str(), *state), 1);
    EXPECT_EQ(readProjectMixer(path.c_str(), *state), 1);
    EXPECT_EQ(readProjectPresets(path.c_str(), *state), 0);
    testing::internal::GetCapturedStderr();
  }
}

// Records whose counts do not fit their arrays are not written, and a
// reader given such a record reads no entry.
TEST_F(MalformedProjectFile, RecordsWithCountsBeyondTheirArrays) {
  const auto valid = makeProject();
  const std::string mixerPath = file(written(writeProjectMixer, *valid));
  const std::string presetsPath = file(written(writeProjectPresets, *valid), "presets.voqc");
  const struct {
    const char* label;
    void (*spoil)(ProjectState&);
    bool settingsRefused, mixerRefused, presetsRefused;
  } cases[] = {
      {"17 loudspeakers", [](ProjectState& s) { s.measurement.nchan_spk = 17; }, true, true, true},
      {"negative loudspeakers", [](ProjectState& s) { s.measurement.nchan_spk = -1; }, true, true, true},
      {"33 microphone positions", [](ProjectState& s) { s.measurement.nchan_mic = 33; }, true, false, false},
      {"5 rooms", [](ProjectState& s) { s.measurement.nrooms = 5; }, true, false, false},
      {"21 cells", [](ProjectState& s) { s.dsp.neq = 21; }, false, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    auto state = makeProject();
    c.spoil(*state);
    const struct {
      projectfiletest::Writer writer;
      bool refused;
    } writers[] = {{writeProjectSettings, c.settingsRefused},
                   {writeProjectMixer, c.mixerRefused},
                   {writeProjectPresets, c.presetsRefused}};
    for (const auto& w : writers) {
      int result = -1;
      const std::string text = written(w.writer, *state, &result);
      EXPECT_EQ(result, w.refused ? 1 : 0);
      EXPECT_EQ(text.empty(), w.refused);
    }
    // The mixer reader takes the cell count from the file.
    const bool mixerReadRefused = c.mixerRefused && state->dsp.neq == valid->dsp.neq;
    EXPECT_EQ(readProjectMixer(mixerPath.c_str(), *state), mixerReadRefused ? 1 : 0);
    c.spoil(*state);
    EXPECT_EQ(readProjectPresets(presetsPath.c_str(), *state), c.presetsRefused ? 0 : 10);
  }
}

}  // namespace
