/*
 * Checks the text of a settings file and the way a save replaces an older one. Section writers run
 * against a stream in memory, through written(), so that single lines can be looked up with
 * hasLine(); the whole-file tests save default settings into the scratch folder, read the file
 * back and search the folder for leftovers. Expected strings carry exact spacing, so a change of
 * column width has to be matched here and in the golden files.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "settings_file_fixture.h"

namespace {

using namespace settings_file_test;

// What a writer puts into a stream, and its result.
std::string written(const std::function<int(FILE*)>& writer, int* result = nullptr) {
  // open_memstream makes the buffer and size valid only once the stream is flushed or closed, so
  // the close comes before the text is copied. The buffer then belongs to the caller and is freed
  // here.
  char* buffer = nullptr;
  size_t size = 0;
  FILE* stream = open_memstream(&buffer, &size);
  const int r = writer(stream);
  std::fclose(stream);
  std::string text(buffer, size);
  std::free(buffer);
  if (result) *result = r;
  return text;
}

// The newline put in front lets the first line match like the others; the one behind makes
// trailing blanks count, so a padded row matches only with its full padding.
bool hasLine(const std::string& text, const std::string& line) {
  return ("\n" + text).find("\n" + line + "\n") != std::string::npos;
}

std::vector<std::string> folderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* entry = readdir(dir))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
      names.push_back(entry->d_name);
  closedir(dir);
  return names;
}

// ---- Golden files: the default records of each model, checked by hand
// against the file's syntax blocks, key spelling and value formats.

class SettingsFileGolden : public SettingsFileTest, public testing::WithParamInterface<Model> {};

TEST_P(SettingsFileGolden, DefaultsAsWrittenEqualTheGoldenFile) {
  const Model model = GetParam();
  const std::string path = scratch_.path("defaults.voq");
  ASSERT_EQ(Settings::defaults(model.code).save(path, model.code), VOQ_OK);
  const std::string golden = testsupport::readFile(std::string(VOQ_SOURCE_DIR) +
                                                   "/device/tests/golden/defaults_" + model.name + ".voq");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(testsupport::readFile(path), golden);
}

INSTANTIATE_TEST_SUITE_P(Models, SettingsFileGolden, testing::ValuesIn(kModels), modelName);

// ---- Values the writers replace or format in a particular way.

struct WriterCase {
  const char* label;
  std::function<int(FILE*)> writer;
  std::vector<std::string> lines;  // each must appear as a whole line
};

// Starts from the defaults of one model and overwrites the gains of the first outputs, in list
// order; the others keep their default. The list must be no longer than the outputs array.
voq_calibration calibrationWithGains(std::vector<float> gains) {
  voq_calibration c{};
  voq_calibration_defaults(&c, VOQ_MODEL_VOQ02A);
  for (size_t i = 0; i < gains.size(); ++i) c.outputs[i].gain_dB = gains[i];
  return c;
}

const WriterCase kWriterCases[] = {
    {"input index 20 and -100 dB: the validator's input 4 and -80 dB",
     [](FILE* f) {
       // The file counts inputs from 1: index 20 is corrected to 4 and appears as 5.
       const voq_control c{20, -100.0f, 0};
       return voq_config_save_control(&c, f);
     },
     {"input                          = 5", "volume_dB                      = -80.0"}},
    {"a volume of -40 dB",
     [](FILE* f) {
       const voq_control c{0, -40.0f, 1};
       return voq_config_save_control(&c, f);
     },
     {"volume_dB                      = -40.0", "mute                           = ON"}},
    {"gains of two outputs in 8 characters and a space",
     [](FILE* f) {
       // Each gain takes 9 columns: +0.00 is 5 characters and gets 4 blanks, which is why the
       // expected row ends in blanks.
       const voq_calibration c = calibrationWithGains({0.0f, -3.5f});
       return voq_config_save_calibration(&c, f);
     },
     {"gain_dB                        = +0.00    -3.50    "}},
    {"the lowest gain as the off value, -20 dB as itself",
     [](FILE* f) {
       const voq_calibration c = calibrationWithGains({-20.1f, -20.0f});
       return voq_config_save_calibration(&c, f);
     },
     {"gain_dB                        = -120.00  -20.00   "}},
    {"gains below the lowest are raised to it first",
     [](FILE* f) {
       // -40 becomes the lowest gain and then turns into the off value, so -120.00 appears rather
       // than -40.00; at the other end 25 is cut to +20.00.
       const voq_calibration c = calibrationWithGains({-40.0f, 25.0f});
       return voq_config_save_calibration(&c, f);
     },
     {"gain_dB                        = -120.00  +20.00   "}},
    {"subsonic rounded half away from zero",
     [](FILE* f) {
       voq_calibration c = calibrationWithGains({});
       // A plain printf with %.0f rounds halves to even and would give 50 here, so this value
       // tells the two ways apart.
       c.subsonic_freq_Hz = 50.5f;
       return voq_config_save_calibration(&c, f);
     },
     {"subsonic_freq_Hz               = 51"}},
    {"no presets are written as one",
     [](FILE* f) {
       voq_presets p{};
       voq_presets_defaults(&p);
       p.num_presets = 0;
       return voq_config_save_presets(&p, f);
     },
     {"num_presets                    = 1", "preset_1_name                  = STRAIGHT"}},
    {"an unknown model code",
     [](FILE* f) { return voq_config_write_version(f, 1234); },
     {"model                          = UNKNOWN", "file_format                    = 5"}},
    // Switches the validator leaves alone follow the device's rule: anything
    // but 0 is on; a negative value must not pick a word before the table.
    {"unclamped switches",
     [](FILE* f) {
       voq_setup s{};
       voq_setup_defaults(&s, VOQ_MODEL_VOQ16A);
       s.output_digital = -1;
       s.volume_off = 7;
       s.save_off = -1;
       s.clarity_tuning = -1;
       const int32_t mutes[VOQ_ROOMS] = {-1, 0, 2, 1};
       std::copy(std::begin(mutes), std::end(mutes), s.room_mute);
       return voq_config_save_setup(&s, f, VOQ_MODEL_VOQ16A);
     },
     {"output_digital                 = ON", "volume_off                     = ON",
      "save_off                       = ON", "clarity_tuning                 = ON",
      "room_mute                      = ON       OFF      ON       ON       "}},
};

TEST_F(SettingsFileTest, WritersReplaceAndFormatValues) {
  for (const WriterCase& c : kWriterCases) {
    SCOPED_TRACE(c.label);
    int result = -1;
    const std::string text = written(c.writer, &result);
    EXPECT_EQ(result, VOQ_OK);
    for (const std::string& line : c.lines) EXPECT_TRUE(hasLine(text, line)) << line << "\n" << text;
  }
}

TEST_F(SettingsFileTest, NoPresetBeyondTheCountIsWritten) {
  voq_presets p{};
  voq_presets_defaults(&p);
  p.num_presets = 3;
  const std::string text = written([&](FILE* f) { return voq_config_save_presets(&p, f); });
  // Finding the third preset shows that the fourth is missing because of the count, not because
  // the text is empty.
  EXPECT_NE(text.find("preset_3_orientation"), std::string::npos);
  EXPECT_EQ(text.find("preset_4_"), std::string::npos);
}

// A record the writer cannot express fails its section, and nothing of the
// section reaches the file.
TEST_F(SettingsFileTest, AFailingSectionWritesNothing) {
  voq_calibration calibration = calibrationWithGains({0.0f, 0.0f});
  calibration.outputs[1].polarity = 7;
  voq_inputs inputs{};
  voq_inputs_defaults(&inputs, VOQ_MODEL_VOQ16A);
  inputs.num_inputs = 17;
  voq_setup setup{};
  voq_setup_defaults(&setup, VOQ_MODEL_VOQ16A);
  setup.speaker_format.speaker_fmt = VOQ_SPEAKER_FORMATS;
  const std::function<int(FILE*)> writers[] = {
      [&](FILE* f) { return voq_config_write_calibration(&calibration, f); },
      [&](FILE* f) { return voq_config_write_inputs(&inputs, f, VOQ_MODEL_VOQ16A); },
      [&](FILE* f) { return voq_config_write_setup(&setup, f); },
  };
  for (const auto& writer : writers) {
    int result = VOQ_OK;
    EXPECT_EQ(written(writer, &result), "");
    EXPECT_NE(result, VOQ_OK);
  }
}

// ---- Saving a whole file: a temporary file beside the target replaces it
// only when everything was written.

TEST_F(SettingsFileTest, SavingReplacesTheFileAndLeavesNothingElse) {
  const std::string path = file("settings.voq", "old settings\n");
  ASSERT_EQ(Settings::defaults(VOQ_MODEL_VOQ08A).save(path, VOQ_MODEL_VOQ08A), VOQ_OK);
  // rfind with position 0 tests for a prefix, as it can match at the start alone. The file begins
  // with an empty line before its first section.
  EXPECT_EQ(testsupport::readFile(path).rfind("\n[version]\nmodel                          = VOQ08A\n", 0),
            0u);
  const std::vector<std::string> entries = folderEntries(scratch_.root());
  EXPECT_EQ(std::count(entries.begin(), entries.end(), "settings.voq"), 1);
  // A temporary file is recognised by the target's name followed by a dot; other entries of the
  // scratch folder are left out of account.
  for (const std::string& name : entries) EXPECT_EQ(name.find("settings.voq."), std::string::npos) << name;
}

// A file that cannot be written whole (here the process may write only 4 kB
// to any file, as on a full disk) leaves the old file as it was.
TEST_F(SettingsFileTest, AFailedSaveKeepsTheOldFile) {
  const std::string path = file("settings.voq", "old settings\n");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
  // again.
  small.rlim_cur = 4096;
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that the save can report.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const int result = Settings::defaults(VOQ_MODEL_VOQ16A).save(path, VOQ_MODEL_VOQ16A);
  // Limit and handler are put back before the checks, so that the test's own output is not held to
  // 4 kB.
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_NE(result, VOQ_OK);
  EXPECT_EQ(testsupport::readFile(path), "old settings\n");
  const std::vector<std::string> entries = folderEntries(scratch_.root());
  for (const std::string& name : entries) EXPECT_EQ(name.find("settings.voq."), std::string::npos) << name;
}

TEST_F(SettingsFileTest, SavingOverAFolderFailsAndLeavesNoTemporaryFile) {
  const std::string path = scratch_.path("folder.voq");
  // A regular file cannot take the place of a folder, so this save cannot succeed even though the
  // scratch folder itself is writable.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  EXPECT_NE(Settings::defaults(VOQ_MODEL_VOQ04A).save(path, VOQ_MODEL_VOQ04A), VOQ_OK);
  for (const std::string& name : folderEntries(scratch_.root()))
    EXPECT_EQ(name.find("folder.voq."), std::string::npos) << name;
}

}  // namespace
