/*
 * Prepares, writes and compares what a project save contains, and loads the device sections back.
 * projectSaveImage and projectSetupRecord build the records to store from the live state, and
 * writeProjectFile writes them in file order. savesTheSameProject tells whether two states would
 * give the same project, so both sides should be save images rather than live states.
 */
#include "project_save.h"

#include <cstring>
#include <memory>
#include <string>

#include "project_file.h"
#include "voq_export.h"
#include "voq_file.h"

ProjectState projectSaveImage(const ProjectState& live, const DspParams& mainConfiguration) {
  ProjectState image = live;
  const int32_t preset = live.main.preset;
  if (preset >= 0 && preset < PROJECT_PRESETS) {
    image.presets[preset] = live.dsp;
    image.dsp = mainConfiguration;
  }
  return image;
}

// The clarity values are also written into the caller's setup, whereas the live speaker format
// goes only into the returned copy.
voq_setup projectSetupRecord(voq_setup& setup, const ProjectState& live) {
  copyClarityToSetup(live.dsp, setup);
  voq_setup written = setup;
  written.speaker_format = live.format.speaker_format;
  return written;
}

// Stops at the first failure, leaving the sections written so far in the file. The stage tells
// which writer the code came from. Without device records the project sections alone make a
// complete save.
ProjectWriteResult writeProjectFile(FILE* file, const ProjectState& image,
                                    const DeviceSettingsRecords* device) {
  const auto failed = [](int code, ProjectWriteStage stage) { return ProjectWriteResult{code, stage}; };
  if (const int code = writeProjectSettings(image, file)) return failed(code, ProjectWriteStage::settings);
  if (const int code = writeProjectMixer(image, file)) return failed(code, ProjectWriteStage::mixer);
  if (const int code = writeProjectPresets(image, file)) return failed(code, ProjectWriteStage::presets);
  if (!device) return {};
  int code = voq_config_write_version(file, device->modelCode);
  if (code == VOQ_OK) code = voq_config_save_control(&device->control, file);
  if (code == VOQ_OK) code = voq_config_save_setup(&device->setup, file, device->modelCode);
  if (code == VOQ_OK) code = voq_config_save_inputs(&device->inputs, file, device->modelCode);
  if (code == VOQ_OK) code = voq_config_save_presets(&device->presets, file);
  if (code != VOQ_OK) return failed(code, ProjectWriteStage::deviceSettings);
  return {};
}

namespace {

// The settings sections a save writes, the window's state as in a zero
// record; empty when the writer fails.
std::string settingsText(const ProjectState& image) {
  const auto copy = std::make_unique<ProjectState>(image);
  // Switching tabs or minimizing a pane must not count as a change to the project.
  copy->gui = GuiSettings{};
  return projectSettingsText(*copy);
}

// Compares padding too, so records with equal fields can still differ if their unused bytes were
// filled differently.
template <typename Record>
bool sameBytes(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof(Record)) == 0;
}

bool sameDeviceSettings(const DeviceSettingsRecords* a, const DeviceSettingsRecords* b) {
  // Two absent records are equal; one absent and one present are not.
  if (a == nullptr || b == nullptr) return a == b;
  return a->modelCode == b->modelCode && sameBytes(a->control, b->control) && sameBytes(a->setup, b->setup) &&
         sameBytes(a->inputs, b->inputs) && sameBytes(a->presets, b->presets);
}

}  // namespace

// The mixer records and the device records are compared byte for byte;
// the settings sections as a save writes them, which leaves out what it
// does not write. The records go first: they cost least.
bool savesTheSameProject(const ProjectState& a, const DeviceSettingsRecords* deviceA, const ProjectState& b,
                         const DeviceSettingsRecords* deviceB) {
  if (!sameBytes(a.dsp, b.dsp) || !sameBytes(a.presets, b.presets) || !sameDeviceSettings(deviceA, deviceB))
    return false;
  const std::string text = settingsText(a);
  // Empty text means the writer failed, and two failures must not pass for equal projects.
  return !text.empty() && text == settingsText(b);
}

// Zeroing the whole record also clears its padding, which sameBytes compares. Loading stops at the
// first section that fails, so after false the record may be partly filled.
bool loadDeviceSettings(const ProjectFile& file, int32_t modelCode, DeviceSettingsRecords& loaded) {
  std::memset(static_cast<void*>(&loaded), 0, sizeof loaded);
  loaded.modelCode = modelCode;
  const base_ini_file* ini = file.ini.get();
  return voq_config_file_load_control(&loaded.control, ini) == VOQ_OK &&
         voq_config_file_load_setup(&loaded.setup, ini, modelCode) == VOQ_OK &&
         voq_config_file_load_inputs(&loaded.inputs, ini, modelCode) == VOQ_OK &&
         voq_config_file_load_presets(&loaded.presets, ini) == VOQ_OK;
}

bool loadDeviceSettings(const char* path, int32_t modelCode, DeviceSettingsRecords& loaded) {
  return loadDeviceSettings(readProjectFile(path), modelCode, loaded);
}
