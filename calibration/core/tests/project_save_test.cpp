// The project text a save writes: the main configuration in "mixer", a
// selected preset in its own section, the device settings sections after
// the presets, the setup with the project's format and clarity, and the
// device sections loaded back all or none.

#include "project_save.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "project_file.h"
#include "project_file_fixture.h"
#include "voq_file.h"

namespace {

using projectfiletest::makeProject;

std::string writeToText(const ProjectState& image, const DeviceSettingsRecords* device,
                        ProjectWriteResult* result) {
  FILE* stream = std::tmpfile();
  EXPECT_NE(stream, nullptr);
  *result = writeProjectFile(stream, image, device);
  std::string text(static_cast<size_t>(std::ftell(stream)), '\0');
  std::rewind(stream);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), stream), text.size());
  std::fclose(stream);
  return text;
}

std::unique_ptr<DeviceSettingsRecords> deviceDefaults(int32_t model) {
  auto device = std::make_unique<DeviceSettingsRecords>();
  device->modelCode = model;
  voq_control_defaults(&device->control);
  voq_setup_defaults(&device->setup, model);
  voq_inputs_defaults(&device->inputs, model);
  voq_presets_defaults(&device->presets);
  return device;
}

TEST(ProjectSave, TheImageHoldsTheMainConfigurationAndTheSelectedPresetInItsPlace) {
  const std::unique_ptr<ProjectState> live = makeProject();  // preset 2 selected
  ASSERT_EQ(live->main.preset, 2);
  DspParams main = live->dsp;
  main.gain_trim[0] = -9.0f;
  const auto image = std::make_unique<ProjectState>(projectSaveImage(*live, main));
  EXPECT_EQ(std::memcmp(&image->dsp, &main, sizeof main), 0);
  EXPECT_EQ(std::memcmp(&image->presets[2], &live->dsp, sizeof(DspParams)), 0);
  EXPECT_EQ(std::memcmp(&image->presets[1], &live->presets[1], sizeof(DspParams)), 0);

  live->main.preset = -1;
  const auto unchanged = std::make_unique<ProjectState>(projectSaveImage(*live, main));
  EXPECT_EQ(std::memcmp(unchanged.get(), live.get(), sizeof(ProjectState)), 0);
}

TEST(ProjectSave, TheSetupTakesTheClarityAndCarriesTheProjectsFormat) {
  const std::unique_ptr<ProjectState> live = makeProject();
  live->dsp.clarity_tuning = 1;
  live->dsp.er_ms[3] = 12.0f;
  live->dsp.r_gain_dB[0] = -7.0f;
  live->dsp.r_rt60_ms[2] = 333.0f;
  live->format.speaker_format.fc_map = 0x4;
  voq_setup own{};
  own.speaker_format.fc_map = 0;
  own.display_osd = 1;
  const voq_setup written = projectSetupRecord(own, *live);
  for (const voq_setup* setup : {static_cast<const voq_setup*>(&own), &written}) {
    EXPECT_EQ(setup->clarity_tuning, 1);
    EXPECT_EQ(setup->clarity_er_ms[3], 12.0f);
    EXPECT_EQ(setup->clarity_r_gain_dB[0], -7.0f);
    EXPECT_EQ(setup->clarity_rt60_ms[2], 333.0f);
    EXPECT_EQ(setup->display_osd, 1);
  }
  EXPECT_EQ(own.speaker_format.fc_map, 0u);
  EXPECT_EQ(std::memcmp(&written.speaker_format, &live->format.speaker_format, sizeof(voq_speaker_format)),
            0);
}

TEST(ProjectSave, DeviceSectionsFollowThePresetsOnlyWhenHeld) {
  const std::unique_ptr<ProjectState> image = makeProject();
  ProjectWriteResult result;
  const std::string plain = writeToText(*image, nullptr, &result);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(plain.find("[version]"), std::string::npos);

  const auto device = deviceDefaults(2113);
  const std::string full = writeToText(*image, device.get(), &result);
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(full.compare(0, plain.size(), plain), 0);
  size_t at = plain.size();
  for (const char* section : {"[version]", "[control]", "[setup]", "[inputs]", "[presets]"}) {
    const size_t found = full.find(section, at);
    ASSERT_NE(found, std::string::npos) << section;
    at = found;
  }
}

TEST(ProjectSave, AFailingWriterStopsTheTextAndNamesItsPart) {
  const std::unique_ptr<ProjectState> image = makeProject();
  const auto device = deviceDefaults(2113);
  const struct {
    const char* label;
    void (*spoil)(ProjectState&);
    ProjectWriteStage stage;
  } rows[] = {
      {"settings", [](ProjectState& s) { s.measurement.nrooms = PROJECT_MAX_ROOMS + 1; },
       ProjectWriteStage::settings},
      {"mixer", [](ProjectState& s) { s.dsp.neq = DSP_MAX_EQ_CELLS + 1; }, ProjectWriteStage::mixer},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    auto spoiled = std::make_unique<ProjectState>(*image);
    row.spoil(*spoiled);
    ProjectWriteResult result;
    const std::string text = writeToText(*spoiled, device.get(), &result);
    EXPECT_NE(result.code, 0);
    EXPECT_EQ(result.failed, row.stage);
    EXPECT_EQ(text.find("[version]"), std::string::npos);
  }
}

class DeviceSettingsLoad : public projectfiletest::ScratchFileTest {};

TEST_F(DeviceSettingsLoad, AllFourSectionsOrNone) {
  const std::unique_ptr<ProjectState> image = makeProject();
  const auto device = deviceDefaults(2113);
  device->control.volume_dB = -23.0f;
  ProjectWriteResult result;
  const std::string text = writeToText(*image, device.get(), &result);
  ASSERT_EQ(result.code, 0);

  auto loaded = std::make_unique<DeviceSettingsRecords>();
  EXPECT_TRUE(loadDeviceSettings(file(text).c_str(), 2113, *loaded));
  EXPECT_EQ(loaded->control.volume_dB, -23.0f);
  EXPECT_EQ(loaded->modelCode, 2113);

  const size_t presets = text.find("[presets]");
  ASSERT_NE(presets, std::string::npos);
  EXPECT_FALSE(loadDeviceSettings(file(text.substr(0, presets)).c_str(), 2113, *loaded));
  EXPECT_FALSE(loadDeviceSettings(file(text.substr(0, text.find("[version]"))).c_str(), 2113, *loaded));
}

}  // namespace
