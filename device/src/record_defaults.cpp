// Default settings records, per model where the model matters.

#include <cstdio>
#include <cstring>

#include "device_internal.h"
#include "voq_records.h"

namespace {

// Fills settings records with their starting values. Each function clears its whole record first
// and then sets only what must differ from zero, so a field not mentioned is 0. The calibration
// and version functions carry one field of the old record across that clearing, so the caller must
// have set it beforehand. Where the model matters, the lookups by model code supply the name, the
// output count and the speaker format.
constexpr const char* kDefaultInputNames[VOQ_DEFAULT_INPUT_NAMES] = {
    "ANALOG", "PHONO",   "OPTICAL 1", "OPTICAL 2", "COAX 1", "COAX 2",
    "USB",    "NETWORK", "HDMI 1",    "HDMI 2",    "HDMI 3", "HDMI 4"};
// Physical values of the default entries: the plain inputs, then each HDMI
// port in its Auto mode.
constexpr int kDefaultPhysical[VOQ_DEFAULT_INPUT_NAMES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14, 17};

// The sliders travel in 26 steps, so their defaults are multiples of 1/26.
constexpr float steps(int n) { return static_cast<float>(n) / 26.0f; }

// A null name makes voq_presets_defaults number the preset by its slot instead.
struct PresetDefault {
  const char* name;
  int processing;  // bmgt, eq, trim and immersive_audio
  int hide;
  float center, depth, immersion, clarity, dynamicRange;
};

// In slot order for the first four presets. Here steps(13) is 0.5, steps(23) about 0.88 and
// steps(10) about 0.38.
constexpr PresetDefault kPresetDefaults[4] = {
    {"STRAIGHT", 0, 0, steps(23), steps(13), steps(13), steps(10), 1.0f},
    {"CLARITY", 1, 0, 0.0f, 0.0f, 0.0f, steps(10), 1.0f},
    {"IMMERSIVE", 1, 0, steps(23), steps(13), steps(13), steps(10), 1.0f},
    {"NIGHT", 1, 0, steps(23), 0.0f, 0.0f, steps(10), steps(13)},
};
// Used for every slot from index 4 on: the levels of STRAIGHT, but hidden.
constexpr PresetDefault kHiddenPreset = {nullptr, 0, 1, steps(23), steps(13), steps(13), steps(10), 1.0f};
// Index of the NIGHT row above; it has to follow if the rows are reordered.
constexpr int kNightPreset = 3;

// Cuts a name that is too long and still terminates it. The fixed "%s" keeps a percent sign in a
// name from being read as a format.
void setName(char* field, size_t size, const char* name) { std::snprintf(field, size, "%s", name); }

}  // namespace

extern "C" {

void voq_control_defaults(voq_control* control) {
  std::memset(control, 0, sizeof *control);
  // An index from 0: entry 8 of the default inputs is HDMI 1.
  control->input = 8;
  control->volume_dB = -40.0f;
}

void voq_presets_defaults(voq_presets* presets) {
  std::memset(presets, 0, sizeof *presets);
  presets->num_presets = VOQ_MAX_PRESETS;
  for (int i = 0; i < VOQ_MAX_PRESETS; ++i) {
    const PresetDefault& d = i < 4 ? kPresetDefaults[i] : kHiddenPreset;
    voq_preset& p = presets->presets[i];
    // One number sets all four processing switches, so a table row can only turn them on or off
    // together.
    p.bmgt = p.eq = p.trim = p.immersive_audio = d.processing;
    p.hide = d.hide;
    p.center = d.center;
    p.depth_3d = d.depth;
    p.immersion_gain = d.immersion;
    p.clarity = d.clarity;
    p.dynamic_range = d.dynamicRange;
    // The cleared value would be out of range for both frequencies, which the validator keeps at
    // 40 Hz and 1000 Hz or more.
    p.bass_freq_Hz = 100.0f;
    p.treble_freq_Hz = 8000.0f;
    if (d.name)
      setName(p.name, sizeof p.name, d.name);
    else
      std::snprintf(p.name, sizeof p.name, "PRESET %d", i + 1);
  }
  // Set after the loop because these three values have no column in the table; in all other
  // presets they stay 0.
  voq_preset& night = presets->presets[kNightPreset];
  night.lowcut_Hz = 100.0f;
  night.center_dB = 6.0f;
  night.gain_dB = -6.0f;
}

void voq_inputs_defaults(voq_inputs* inputs, int model_code) {
  std::memset(inputs, 0, sizeof *inputs);
  inputs->num_inputs = VOQ_MAX_INPUTS;
  inputs->phono_type = 1;
  // The limit is the longest name, not the size of the field, so the copy leaves the zero behind
  // it from the clearing above in place.
  voq_model_name(inputs->dlna_name, VOQ_NAME_MAX_LENGTH, model_code);
  for (unsigned i = 0; i < VOQ_MAX_INPUTS; ++i) {
    voq_input& input = inputs->inputs[i];
    if (i < VOQ_DEFAULT_INPUT_NAMES) {
      setName(input.name, sizeof input.name, kDefaultInputNames[i]);
      input.physical = kDefaultPhysical[i];
    } else {
      std::snprintf(input.name, sizeof input.name, "INPUT %u", i);
      // Entries without a default name are hidden, and their physical input stays 0.
      input.hide = 1;
    }
  }
}

void voq_calibration_defaults(voq_calibration* calibration, int model_code) {
  // The only calibration value that survives. It is read before the record is cleared, so the
  // caller must pass a record in which it is already set.
  const float eqOnGain = calibration->eq_on_gain_dB;
  std::memset(calibration, 0, sizeof *calibration);
  calibration->eq_on_gain_dB = eqOnGain;
  // An unknown model code gives 0 channels here.
  calibration->num_channels = static_cast<uint32_t>(voq_model_output_count(model_code));
  calibration->num_eq = VOQ_MAX_EQ_CELLS;
  calibration->limiter = 2;
  // Covers every output and cell of the arrays, not just the model's channels, since a cleared
  // frequency or Q would lie below its legal range.
  for (voq_output& output : calibration->outputs)
    for (voq_eq_cell& cell : output.eq) {
      cell.freq_Hz = 150.0f;
      cell.Q = 1.0f;
    }
  calibration->xover[0].order = 1;
  calibration->xover[0].cutoff_Hz = 80.0f;
  calibration->xover[1].order = 1;
  calibration->xover[1].cutoff_Hz = 100.0f;
}

void voq_setup_defaults(voq_setup* setup, int model_code) {
  std::memset(setup, 0, sizeof *setup);
  setup->display_brightness = 1.0f;
  setup->standby_led = 0.5f;
  // The format is all zeros at this point and is validated in place, so the model code decides
  // what it ends up as.
  voq_speaker_format_validate(&setup->speaker_format, &setup->speaker_format, model_code);
  // 0 for the two smallest models and 1 for all others, unknown codes included.
  setup->line_level = model_code == VOQ_MODEL_VOQ02A || model_code == VOQ_MODEL_VOQ04A ? 0 : 1;
  const float reverbGains[VOQ_CLARITY_BANDS] = {-3.0f, -4.0f, -5.0f, -6.0f};
  const float reverbTimes[VOQ_CLARITY_BANDS] = {800.0f, 600.0f, 400.0f, 300.0f};
  for (int band = 0; band < VOQ_CLARITY_BANDS; ++band) {
    setup->clarity_er_ms[band] = 20.0f;
    setup->clarity_r_gain_dB[band] = reverbGains[band];
    setup->clarity_rt60_ms[band] = reverbTimes[band];
  }
  for (int room = 0; room < VOQ_ROOMS; ++room)
    std::snprintf(setup->room_name[room], VOQ_ROOM_NAME_SIZE, "ROOM %d", room + 1);
}

void voq_version_defaults(voq_version* version) {
  // The output count is kept from the caller's record, while the model code below is fixed and not
  // derived from it.
  const int32_t outputs = version->output_count;
  std::memset(version, 0, sizeof *version);
  version->hardware_revision = 2;
  version->model_code = VOQ_MODEL_VOQ04A;
  version->output_count = outputs;
}

const char* voq_input_default_name(unsigned index) {
  // The result points to a constant string that the caller must not free, and it is not null even
  // for an index past the table.
  return index < VOQ_DEFAULT_INPUT_NAMES ? kDefaultInputNames[index] : "";
}

}  // extern "C"
