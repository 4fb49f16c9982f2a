// The settings-file readers (.voq) on any bytes, as VOQ Configuration's
// opening calls them: the file read once, then from what it parsed the
// version, the named loudspeaker format and each section loaded for a model.
// A section that loads holds names the box takes, counts within its arrays
// and values its validator leaves alone; every message is well-formed UTF-8;
// the parse is iniparser_load's. The file is read ("read") when its version
// is and at least one section loads.

#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "ini_reference.h"
#include "voq_file.h"
#include "voq_file_messages.h"

namespace {

constexpr int kModels[] = {VOQ_MODEL_VOQ02A, VOQ_MODEL_VOQ04A, VOQ_MODEL_VOQ08A, VOQ_MODEL_VOQ16A};

template <size_t Size>
void checkBoxName(const char (&name)[Size]) {
  fuzz::check(strnlen(name, Size) <= VOQ_NAME_MAX_LENGTH, "a loaded name fits the box");
  fuzz::check(voq_check_name(name) == VOQ_OK, "a loaded name is one the box takes");
}

// A record the loader normalised stays as it is under its validator.
template <typename Record, typename Validate>
void checkNormalised(const Record& record, Validate validate, const char* what) {
  Record again = record;
  fuzz::check(validate(&again, &record) == 0 && std::memcmp(&again, &record, sizeof record) == 0, what);
}

// The number of sections that load.
int loadSections(const base_ini_file* file, int model) {
  int loaded = 0;
  voq_control control{};
  if (voq_config_file_load_control(&control, file) == VOQ_OK) {
    checkNormalised(control, voq_control_validate, "the loaded control record is normalised");
    ++loaded;
  }

  voq_setup setup{};
  if (voq_config_file_load_setup(&setup, file, model) == VOQ_OK) {
    for (const auto& name : setup.room_name) checkBoxName(name);
    checkNormalised(
        setup, [model](voq_setup* to, const voq_setup* from) { return voq_setup_validate(to, from, model); },
        "the loaded setup record is normalised");
    ++loaded;
  }

  voq_presets presets{};
  const bool presetsLoaded = voq_config_file_load_presets(&presets, file) == VOQ_OK;
  if (presetsLoaded) {
    fuzz::check(presets.num_presets >= 1 && presets.num_presets <= VOQ_MAX_PRESETS, "the preset count fits");
    for (const voq_preset& preset : presets.presets) checkBoxName(preset.name);
    checkNormalised(presets, voq_presets_validate, "the loaded presets are normalised");
    ++loaded;
  }

  voq_inputs inputs{};
  if (voq_config_file_load_inputs(&inputs, file, model) == VOQ_OK) {
    fuzz::check(inputs.num_inputs >= 1 && inputs.num_inputs <= VOQ_MAX_INPUTS, "the input count fits");
    checkBoxName(inputs.dlna_name);
    for (const voq_input& input : inputs.inputs) checkBoxName(input.name);
    ++loaded;
  }

  voq_calibration calibration{};
  if (voq_config_file_load_calibration(&calibration, file, model) == VOQ_OK) {
    fuzz::check(calibration.num_channels <= VOQ_MAX_OUTPUTS, "the channel count fits");
    fuzz::check(calibration.num_eq >= 1 && calibration.num_eq <= VOQ_MAX_EQ_CELLS, "the cell count fits");
    checkNormalised(calibration, voq_calibration_validate, "the loaded calibration is normalised");
    ++loaded;
  }
  return loaded;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::writeScratchFile("settings.voq", text);
  fuzz::checkIniAsIniparser(path, text);
  voq::FileMessages messages;
  const base::IniFilePtr file(voq_config_file_read(path.c_str()));
  int format = 0, fileModel = 0;
  const bool versionRead = voq_config_file_read_version(&format, &fileModel, file.get()) == VOQ_OK;
  int speakerFormat = -1;
  if (voq_config_file_read_speaker_fmt(&speakerFormat, file.get()) == VOQ_OK)
    fuzz::check(speakerFormat >= 0 && speakerFormat < VOQ_SPEAKER_FORMATS, "the named format is known");
  // The file's own model, and a program's of another (chosen by the input's
  // length), so that the conversions between models are reached too.
  int loaded = 0;
  if (versionRead && fileModel != 0) loaded += loadSections(file.get(), fileModel);
  loaded += loadSections(file.get(), kModels[size % 4]);
  fuzz::checkUtf8(messages.text(), "the readers' messages are UTF-8");
  return versionRead && loaded > 0 ? fuzz::taken("read") : fuzz::refused();
}
