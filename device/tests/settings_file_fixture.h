#pragma once
// Helpers of the settings-file tests: a scratch folder, the default records
// of a model and whole files written or read in one call.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/scratch.h"
#include "voq.h"

namespace settings_file_test {

struct Model {
  int code;
  const char* name;
};

inline const Model kModels[] = {{VOQ_MODEL_VOQ02A, "VOQ02A"},
                                {VOQ_MODEL_VOQ04A, "VOQ04A"},
                                {VOQ_MODEL_VOQ08A, "VOQ08A"},
                                {VOQ_MODEL_ZUMATIC, "Zumatic"},
                                {VOQ_MODEL_VOQ16A, "VOQ16A"}};

inline std::string modelName(const testing::TestParamInfo<Model>& info) { return info.param.name; }

// Every record of a settings file, zero-filled before any field is set so
// that records compare byte for byte.
struct Settings {
  voq_control control;
  voq_setup setup;
  voq_inputs inputs;
  voq_presets presets;
  voq_calibration calibration;

  Settings() { std::memset(this, 0, sizeof *this); }

  static Settings defaults(int model) {
    Settings s;
    voq_control_defaults(&s.control);
    voq_setup_defaults(&s.setup, model);
    voq_inputs_defaults(&s.inputs, model);
    voq_presets_defaults(&s.presets);
    voq_calibration_defaults(&s.calibration, model);
    return s;
  }

  int save(const std::string& path, int model) const {
    return voq_config_save_file(path.c_str(), model, &control, &setup, &inputs, &presets, &calibration);
  }
};

// Sets a name field with every byte after the name zero, as loaders leave it.
template <size_t Size>
void setName(char (&field)[Size], const char* name) {
  std::memset(field, 0, Size);
  std::strncpy(field, name, Size - 1);
}

template <typename Record>
bool sameBytes(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// A scratch folder per test, with files written from text.
class SettingsFileTest : public testing::Test {
 protected:
  testsupport::ScratchEnvironment scratch_;

  std::string file(const std::string& name, const std::string& text) const {
    const std::string path = scratch_.path(name);
    EXPECT_TRUE(testsupport::writeFile(path, text));
    return path;
  }
};

}  // namespace settings_file_test
