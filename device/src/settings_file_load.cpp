// Loading the sections of a settings file for the model being edited:
// defaults, the reader of the file's format, conversion from the file's
// model and normalisation.

#include <algorithm>
#include <cstring>

#include "device_internal.h"
#include "settings_file_section.h"
#include "speakers_internal.h"
#include "voq_file.h"

namespace {

// The parsed file with its format and model; not readable when it could
// not be parsed or names no known model.
struct File {
  const base_ini_file* dict;
  int format = 0;
  int model = 0;

  explicit File(const base_ini_file* parsed) : dict(parsed) {
    if (!dict) return;
    format = voq::voq_config_get_file_format(dict);
    model = voq::readModel(dict);
    if (model == 0) dict = nullptr;
  }
  bool readable() const { return dict != nullptr; }
  bool formatKnown() const { return format >= VOQ_FILE_FORMAT_OLDEST && format <= VOQ_FILE_FORMAT; }
};

// A function of the parsed file run on the file at path, read once.
template <typename Record, typename... Arguments>
int onPath(int (*function)(Record*, const base_ini_file*, Arguments...), Record* record, const char* path,
           Arguments... arguments) {
  if (!record) return VOQ_BAD_ARGUMENT;
  const base::IniFilePtr file(voq_config_file_read(path));
  if (!file) return VOQ_FAILED;
  return function(record, file.get(), arguments...);
}

// The section's warning when the reader replaced values or the
// normalisation changed the record.
template <typename Record>
void warnIfReplaced(const File& file, const char* section, const voq::ReplacedKeys& replaced,
                    const Record& asRead, const Record& used, bool fileNumbering = true) {
  if (!replaced.any() && std::memcmp(&asRead, &used, sizeof used) == 0) return;
  voq::Section before(section, voq::Section::Use::comparison);
  voq::Section after(section, voq::Section::Use::comparison);
  voq::putKeys(before, asRead);
  voq::putKeys(after, used);
  voq::warnReplaced(section, file.dict, replaced, before, after, fileNumbering);
}

// Reads the section with the reader of the file's format and normalises
// it; false when the section cannot be used, after saying why when the
// reader refused it.
template <typename Record, typename Read, typename Normalise>
bool loadSection(const File& file, Record& record, const char* section, Read read, Normalise normalise) {
  if (!file.formatKnown()) return false;
  voq::ReplacedKeys replaced;
  voq::RefusedKeys refused;
  if (!read(file.dict, record, file.format, replaced, refused)) {
    voq::refuseSection(section, file.dict, refused);
    return false;
  }
  const Record asRead = record;
  normalise(record);
  warnIfReplaced(file, section, replaced, asRead, record);
  return true;
}

// What the programs' equaliser-on gain controls hold. Only a value read from
// a file is held to it: the box's own value stays as the box reports it.
constexpr float kEqOnGainLimit_dB = 6.0f;

// True when the gain was outside the range and is now held to it.
bool holdEqOnGain(float& gain_dB) {
  const float held = std::clamp(gain_dB, -kEqOnGainLimit_dB, kEqOnGainLimit_dB);
  if (held == gain_dB) return false;
  gain_dB = held;
  return true;
}

void resetCell(voq_eq_cell& cell) { cell = voq_eq_cell{0, 150.0f, 0.0f, 1.0f}; }

void resetOutput(voq_output& output) {
  output.gain_dB = output.delay_ms = 0.0f;
  output.polarity = output.spk_size = 0;
  for (voq_eq_cell& cell : output.eq) resetCell(cell);
}

using voq::bit;

int highestOutput(uint32_t mask) { return mask ? 31 - __builtin_clz(mask) : -1; }

// Moves the outputs of a calibration written for another model to the
// outputs that carry the same channels on this model, by the speaker setup
// of the same file.
bool convertCalibration(voq_calibration& c, const base_ini_file* file, int fileModel, int model) {
  voq_setup setup;
  // The caller loads the setup itself and hears its warnings then.
  const bool loaded = [&] {
    const voq::QuietMessages quiet;
    return voq_config_file_load_setup(&setup, file, model) == VOQ_OK;
  }();
  if (!loaded) {
    voq::reportFileMessage(
        "Error:  Speaker setup data not found in file.\n"
        "        Mandatory to convert between VOQ models.\n");
    return false;
  }
  const voq_speaker_format& format = setup.speaker_format;
  uint32_t channelMask = 0;
  const uint32_t used = voq_speaker_format_masks(&format, model, &channelMask, nullptr, nullptr);
  if (format.sub) channelMask |= bit(VOQ_CH_SUB);
  const uint32_t copyOutputs = used & ~voq_channels_to_outputs(channelMask, model);
  uint32_t spare = voq::modelOutputMask(model) & ~channelMask;

  voq_calibration converted = c;
  for (voq_output& output : converted.outputs) resetOutput(output);
  const unsigned fileOutputs = std::min<uint32_t>(c.num_channels, VOQ_MAX_OUTPUTS);
  for (unsigned j = 0; j < fileOutputs; ++j) {
    const bool copy = (copyOutputs & bit(static_cast<int>(j))) != 0;
    int channel = voq_speaker_channel_of_output(j, &format, fileModel);
    if (channel < 0) {
      if (!copy) continue;
      channel = static_cast<int>(j);
    }
    int destination = voq::channelOutput(model, channel);
    if (destination < 0 && copy) {
      // One copy output per conversion may land on a spare output.
      destination = highestOutput(spare);
      spare = 0;
    }
    if (destination < 0) {
      voq::reportFileMessage(
          "Warning:    Could not find a destination channel for output %u\n"
          "            while converting between VOQ models.\n",
          j);
      continue;
    }
    converted.outputs[destination] = c.outputs[j];
  }
  c = converted;
  return true;
}

}  // namespace

extern "C" {

int voq_config_read_version(int* file_format, int* model_code, const char* path) {
  if (!file_format || !model_code) return VOQ_BAD_ARGUMENT;
  const base::IniFilePtr file(voq_config_file_read(path));
  return voq_config_file_read_version(file_format, model_code, file.get());
}

int voq_config_file_read_version(int* file_format, int* model_code, const base_ini_file* dict) {
  if (!file_format || !model_code) return VOQ_BAD_ARGUMENT;
  if (!dict) return VOQ_FAILED;
  if (!voq::hasVersionSection(dict)) {
    voq::reportFileMessage("Error: the file has no version section.\n");
    *file_format = 0;
    *model_code = 0;
    return VOQ_FAILED;
  }
  *file_format = voq::voq_config_get_file_format(dict);
  *model_code = voq::readModel(dict);
  if (*model_code != 0) return VOQ_OK;
  const char* name = voq::readModelName(dict);
  if (*name)
    voq::reportFileMessage("Error: the file is for the model \"%s\", which this program does not know.\n",
                           voq::printableExcerpt(name, 40).c_str());
  else
    voq::reportFileMessage("Error: the file names no VOQ model.\n");
  return VOQ_FAILED;
}

int voq_config_read_speaker_fmt(int* speaker_fmt, const char* path) {
  return onPath(voq_config_file_read_speaker_fmt, speaker_fmt, path);
}

int voq_config_file_read_speaker_fmt(int* speaker_fmt, const base_ini_file* dict) {
  if (!speaker_fmt) return VOQ_BAD_ARGUMENT;
  if (!dict) return VOQ_FAILED;
  const int index = voq::readWord(dict, "setup:speaker_fmt", voq_speaker_format_name, VOQ_SPEAKER_FORMATS);
  if (index < 0) return VOQ_FAILED;
  *speaker_fmt = index;
  return VOQ_OK;
}

int voq_config_load_control(voq_control* control, const char* path) {
  return onPath(voq_config_file_load_control, control, path);
}

int voq_config_file_load_control(voq_control* control, const base_ini_file* parsed) {
  if (!control) return VOQ_BAD_ARGUMENT;
  const File file(parsed);
  if (!file.readable()) return VOQ_FAILED;
  voq_control_defaults(control);
  const bool loaded = loadSection(file, *control, "control", voq::readControl,
                                  [](voq_control& c) { voq_control_validate(&c, &c); });
  return loaded ? VOQ_OK : VOQ_FAILED;
}

int voq_config_load_setup(voq_setup* setup, const char* path, int model_code) {
  return onPath(voq_config_file_load_setup, setup, path, model_code);
}

int voq_config_file_load_setup(voq_setup* setup, const base_ini_file* parsed, int model_code) {
  if (!setup) return VOQ_BAD_ARGUMENT;
  const File file(parsed);
  if (!file.readable()) return VOQ_FAILED;
  voq_setup_defaults(setup, model_code);
  const auto read = [&](const base_ini_file* dict, voq_setup& s, int format, voq::ReplacedKeys& replaced,
                        voq::RefusedKeys& refused) {
    if (!voq::readSetup(dict, s, format, replaced, refused)) return false;
    // The sub output moves to this model's; other maps are limited by the
    // normalisation.
    voq_speaker_format& f = s.speaker_format;
    if (file.model != model_code && f.sub > 0)
      f.sub_map = (f.sub_map & ~voq::subOutputMask(file.model)) | voq::subOutputMask(model_code);
    return true;
  };
  const auto normalise = [&](voq_setup& s) {
    voq::sanitizeNames(s);
    voq_setup_validate(&s, &s, model_code);
  };
  return loadSection(file, *setup, "setup", read, normalise) ? VOQ_OK : VOQ_FAILED;
}

int voq_config_load_inputs(voq_inputs* inputs, const char* path, int model_code) {
  return onPath(voq_config_file_load_inputs, inputs, path, model_code);
}

int voq_config_file_load_inputs(voq_inputs* inputs, const base_ini_file* parsed, int model_code) {
  if (!inputs) return VOQ_BAD_ARGUMENT;
  const File file(parsed);
  if (!file.readable()) return VOQ_FAILED;
  voq_inputs_defaults(inputs, model_code);
  const auto normalise = [](voq_inputs& in) {
    voq::sanitizeNames(in);
    voq_inputs_validate(&in, &in, VOQ_MAX_PRESETS);
  };
  return loadSection(file, *inputs, "inputs", voq::readInputs, normalise) ? VOQ_OK : VOQ_FAILED;
}

int voq_config_load_presets(voq_presets* presets, const char* path) {
  return onPath(voq_config_file_load_presets, presets, path);
}

int voq_config_file_load_presets(voq_presets* presets, const base_ini_file* parsed) {
  if (!presets) return VOQ_BAD_ARGUMENT;
  const File file(parsed);
  if (!file.readable()) return VOQ_FAILED;
  voq_presets_defaults(presets);
  const auto normalise = [](voq_presets& p) {
    voq::sanitizeNames(p);
    voq_presets_validate(&p, &p);
  };
  return loadSection(file, *presets, "presets", voq::readPresets, normalise) ? VOQ_OK : VOQ_FAILED;
}

int voq_config_load_calibration(voq_calibration* calibration, const char* path, int model_code) {
  return onPath(voq_config_file_load_calibration, calibration, path, model_code);
}

int voq_config_file_load_calibration(voq_calibration* calibration, const base_ini_file* parsed,
                                     int model_code) {
  if (!calibration) return VOQ_BAD_ARGUMENT;
  const File file(parsed);
  if (!file.readable()) return VOQ_FAILED;
  voq_calibration_defaults(calibration, model_code);
  if (!file.formatKnown()) return VOQ_FAILED;
  voq::ReplacedKeys replaced;
  voq::RefusedKeys refused;
  if (!voq::readCalibration(file.dict, *calibration, file.format, replaced, refused)) {
    voq::refuseSection("calibration", file.dict, refused);
    return VOQ_FAILED;
  }

  voq_calibration& c = *calibration;
  // Formats 3 and 4 leave the gain as the caller had it.
  if (file.format >= 5 && holdEqOnGain(c.eq_on_gain_dB)) replaced.add("calibration:eq_on_gain_dB");
  const uint32_t fileOutputs = std::min<uint32_t>(c.num_channels, VOQ_MAX_OUTPUTS);
  for (uint32_t i = 0; i < fileOutputs; ++i)
    for (uint32_t cell = std::min<uint32_t>(c.num_eq, VOQ_MAX_EQ_CELLS); cell < VOQ_MAX_EQ_CELLS; ++cell)
      resetCell(c.outputs[i].eq[cell]);
  for (uint32_t i = fileOutputs; i < VOQ_MAX_OUTPUTS; ++i) resetOutput(c.outputs[i]);
  if (file.model != model_code && !convertCalibration(c, parsed, file.model, model_code)) return VOQ_FAILED;

  c.num_channels = static_cast<uint32_t>(voq_model_output_count(model_code));
  c.num_eq = VOQ_MAX_EQ_CELLS;
  const voq_calibration asRead = c;
  voq_calibration_validate(&c, &c);
  // Converted outputs hold other items of the file's lists.
  warnIfReplaced(file, "calibration", replaced, asRead, c, file.model == model_code);
  return VOQ_OK;
}

}  // extern "C"
