// Validators: clamp a copy of a record into its legal ranges and tell
// whether anything had to change.

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "voq_calibration_commands.h"
#include "voq_records.h"

namespace {

// Bounds are kept; NaN, which compares false with everything, becomes the
// lower bound so it never reaches a file or an encoder.
float clamp(float value, float lower, float upper) {
  if (!(value >= lower)) return lower;
  return value > upper ? upper : value;
}

// Negative values count as off, unlike the usual C test for nonzero: 7 becomes 1 and -1 becomes 0.
int32_t toSwitch(int32_t value) { return value > 0 ? 1 : 0; }

// Integer fields compare unsigned with their bound: a negative value is too
// large and takes the replacement.
template <typename Field>
void replaceFrom(Field& field, uint32_t tooLarge, Field replacement) {
  // With a bound of 5, the values 0 to 4 stay. A -1 turns into 4294967295 and is replaced.
  if (static_cast<uint32_t>(field) >= tooLarge) field = replacement;
}

// Taking the array by reference lets the compiler supply its size, so strnlen stays inside the
// field even if no terminator is there. The array must be longer than VOQ_NAME_MAX_LENGTH for the
// cut to land inside it.
template <size_t Size>
void cutName(char (&name)[Size]) {
  if (strnlen(name, Size) > VOQ_NAME_MAX_LENGTH) name[VOQ_NAME_MAX_LENGTH] = '\0';
}

// The last step of each validator here: returns 1 if the corrected copy differs from the source,
// else 0, and writes the destination in both cases.
template <typename Record>
int store(Record* destination, const Record& copy, const Record* source) {
  // Must come before the assignment, because the destination may be the source itself and would
  // then always compare equal. Comparing bytes also means that a NaN in an entry that was not
  // examined does not count as a change.
  const int changed = std::memcmp(&copy, source, sizeof copy) != 0;
  *destination = copy;
  return changed;
}

void clampPreset(voq_preset& p) {
  for (int32_t* sw : {&p.bmgt, &p.eq, &p.trim, &p.immersive_audio, &p.tone_control, &p.hide})
    *sw = toSwitch(*sw);
  for (float* slider : {&p.center, &p.depth_3d, &p.immersion_gain, &p.clarity, &p.dynamic_range})
    *slider = clamp(*slider, 0.0f, 1.0f);
  p.lowcut_Hz = clamp(p.lowcut_Hz, 0.0f, 100.0f);
  // 0 means off and the working range starts at 20, so the gap between is closed downwards: 10
  // becomes 0, 20 stays and 150 has already become 100.
  if (p.lowcut_Hz < 20.0f) p.lowcut_Hz = 0.0f;
  p.center_dB = clamp(p.center_dB, -10.0f, 10.0f);
  p.broadcast = toSwitch(p.broadcast);
  p.wide_stereo = toSwitch(p.wide_stereo);
  p.gain_dB = clamp(p.gain_dB, -10.0f, 10.0f);
  p.bass_gain_dB = clamp(p.bass_gain_dB, -12.0f, 12.0f);
  p.bass_freq_Hz = clamp(p.bass_freq_Hz, 40.0f, 1000.0f);
  p.treble_gain_dB = clamp(p.treble_gain_dB, -12.0f, 12.0f);
  p.treble_freq_Hz = clamp(p.treble_freq_Hz, 1000.0f, 20000.0f);
  // Shortens the name only; its characters are not examined.
  cutName(p.name);
}

// The preset limit of the input entries: with 0 presets every value is kept.
uint32_t presetLimit(uint32_t num_presets) {
  return num_presets < VOQ_MAX_PRESETS ? num_presets : uint32_t{VOQ_MAX_PRESETS};
}

void clampInput(voq_input& input, uint32_t presets) {
  // An unknown physical input becomes 4, the value that the default records give to COAX 1.
  replaceFrom(input.physical, VOQ_PHYSICAL_INPUTS, 4);
  input.hide = toSwitch(input.hide);
  // Without this test a limit of 0 would make every preset number too large and reset it to 0.
  if (presets > 0) replaceFrom(input.preset, presets, 0);
  input.delay_ms = clamp(input.delay_ms, 0.0f, 250.0f);
  input.gain_dB = clamp(input.gain_dB, -10.0f, 20.0f);
  replaceFrom(input.hdmi_show, 5, 0);
  cutName(input.name);
}

void clampEqCell(voq_eq_cell& cell) {
  replaceFrom(cell.type, VOQ_EQ_TYPES, 0);
  cell.freq_Hz = clamp(cell.freq_Hz, 20.0f, 20000.0f);
  cell.gain_dB = clamp(cell.gain_dB, -20.0f, 20.0f);
  cell.Q = clamp(cell.Q, 0.2f, 20.0f);
}

void clampOutput(voq_output& output, uint32_t cells) {
  output.gain_dB = clamp(output.gain_dB, -20.1f, 20.0f);
  output.delay_ms = clamp(output.delay_ms, -50.0f, 50.0f);
  replaceFrom(output.polarity, 2, 0);
  replaceFrom(output.spk_size, 3, 0);
  // Two limits, because voq_output_validate passes on the caller's number unchecked. Cells past
  // the requested number keep their contents, even illegal ones.
  for (uint32_t i = 0; i < cells && i < VOQ_MAX_EQ_CELLS; ++i) clampEqCell(output.eq[i]);
}

void clampXover(voq_xover& xover) {
  // Orders 0 to 5 are legal, and anything else becomes 1, as in the default calibration.
  replaceFrom(xover.order, 6, 1);
  xover.cutoff_Hz = clamp(xover.cutoff_Hz, 20.0f, 300.0f);
  for (int32_t* sw : {&xover.lp_inv, &xover.f_overlap, &xover.lp_off, &xover.hp_off}) *sw = toSwitch(*sw);
}

}  // namespace

extern "C" {

int voq_control_validate(voq_control* destination, const voq_control* source) {
  voq_control c = *source;
  // The suffix is needed: the template deduces its type from the field and from the replacement,
  // and this field is unsigned, so a plain 4 would not compile.
  replaceFrom(c.input, VOQ_MAX_INPUTS, 4u);
  c.volume_dB = clamp(c.volume_dB, -80.0f, 10.0f);
  c.mute = toSwitch(c.mute);
  return store(destination, c, source);
}

int voq_preset_validate(voq_preset* destination, const voq_preset* source) {
  voq_preset p = *source;
  clampPreset(p);
  return store(destination, p, source);
}

int voq_presets_validate(voq_presets* destination, const voq_presets* source) {
  voq_presets p = *source;
  // The count is brought into 1 to VOQ_MAX_PRESETS before it bounds the loop over the array.
  // Entries past it are copied unchanged.
  if (p.num_presets == 0) p.num_presets = 1;
  if (p.num_presets > VOQ_MAX_PRESETS) p.num_presets = VOQ_MAX_PRESETS;
  for (uint32_t i = 0; i < p.num_presets; ++i) clampPreset(p.presets[i]);
  return store(destination, p, source);
}

// num_presets is the number of presets that the entry may refer to. With 4, preset numbers 0 to 3
// stay and 4 becomes 0.
int voq_input_validate(voq_input* destination, const voq_input* source, uint32_t num_presets) {
  voq_input input = *source;
  clampInput(input, presetLimit(num_presets));
  return store(destination, input, source);
}

int voq_inputs_validate(voq_inputs* destination, const voq_inputs* source, uint32_t num_presets) {
  voq_inputs in = *source;
  // As with the presets, the list is never empty and the count is corrected before the loop uses
  // it.
  if (in.num_inputs == 0) in.num_inputs = 1;
  if (in.num_inputs > VOQ_MAX_INPUTS) in.num_inputs = VOQ_MAX_INPUTS;
  replaceFrom(in.phono_type, 4, 1);
  replaceFrom(in.analog_filter, 2, 0);
  replaceFrom(in.usb_audio_class, 2, 0);
  cutName(in.dlna_name);
  for (uint32_t i = 0; i < in.num_inputs; ++i) clampInput(in.inputs[i], presetLimit(num_presets));
  return store(destination, in, source);
}

int voq_output_validate(voq_output* destination, const voq_output* source, uint32_t num_cells) {
  voq_output output = *source;
  clampOutput(output, num_cells);
  return store(destination, output, source);
}

int voq_calibration_validate(voq_calibration* destination, const voq_calibration* source) {
  voq_calibration c = *source;
  // There are at least two channels: 0, 1 and 2 all end up as 2.
  if (c.num_channels < 3) c.num_channels = 2;
  if (c.num_channels > VOQ_MAX_OUTPUTS) c.num_channels = VOQ_MAX_OUTPUTS;
  if (c.num_eq == 0) c.num_eq = 1;
  if (c.num_eq > VOQ_MAX_EQ_CELLS) c.num_eq = VOQ_MAX_EQ_CELLS;
  // Bound and replacement are both 2, so this acts as an upper limit: 0 and 1 stay, and 2 or more,
  // or a negative number, becomes 2.
  replaceFrom(c.limiter, 2, 2);
  c.subsonic_freq_Hz = clamp(c.subsonic_freq_Hz, 0.0f, 100.0f);
  // The same rule as for the presets' low cut: anything below 20 Hz means off and is stored as 0.
  if (c.subsonic_freq_Hz < 20.0f) c.subsonic_freq_Hz = 0.0f;
  c.sub_overhead_dB = clamp(c.sub_overhead_dB, -20.0f, 20.0f);
  c.lfe_gain_dB = clamp(c.lfe_gain_dB, -96.0f, 0.0f);
  // -96 stands for off and the usable range is -10 to 0, so -50 becomes -96 while -10 stays. A NaN
  // also ends up as off, through the lower bound above.
  if (c.lfe_gain_dB < -10.0f) c.lfe_gain_dB = -96.0f;
  c.bass_trim_dB = clamp(c.bass_trim_dB, -10.0f, 10.0f);
  // Needs both corrected counts, so it has to follow the checks above. Outputs past num_channels
  // are left as they are.
  for (uint32_t i = 0; i < c.num_channels; ++i) clampOutput(c.outputs[i], c.num_eq);
  for (voq_xover& xover : c.xover) clampXover(xover);
  voq_output& sub = c.outputs[VOQ_MAX_OUTPUTS - 1];
  // The last output is treated as the subwoofer only when all channels are in use. This runs after
  // clampOutput, so a size that was out of range is already 0 and gives no warning.
  if (c.num_channels == VOQ_MAX_OUTPUTS && sub.spk_size != 0) {
    std::fprintf(stderr, "Warning:    SUB output must be set to LARGE, overwriting (%d).\n", sub.spk_size);
    sub.spk_size = 0;
  }
  return store(destination, c, source);
}

int voq_setup_validate(voq_setup* destination, const voq_setup* source, int model_code) {
  voq_setup s = *source;
  s.display_brightness = clamp(s.display_brightness, 0.0f, 1.0f);
  for (int32_t* sw : {&s.display_sleep, &s.display_osd, &s.lock_settings, &s.remote_pairing})
    *sw = toSwitch(*sw);
  // The lower bound is not 0, so a request of 0 is raised to 0.025 and reported as a change.
  s.standby_led = clamp(s.standby_led, 0.025f, 1.0f);
  replaceFrom(s.measurement_mode, 18, 0);
  replaceFrom(s.measurement_flag, 2, 0);
  replaceFrom(s.line_level, 2, 0);
  // Works in place on the copy. Its own result is not needed, because store compares the whole
  // record.
  voq_speaker_format_validate(&s.speaker_format, &s.speaker_format, model_code);
  for (auto& name : s.room_name) cutName(name);
  return store(destination, s, source);
}

// Applies the rules used inside voq_calibration_validate to a single cell. The input is copied
// first, so out and in may be the same object.
int voq_clamp_eq_cell(voq_eq_cell* out, const voq_eq_cell* in) {
  voq_eq_cell cell = *in;
  clampEqCell(cell);
  return store(out, cell, in);
}

int voq_clamp_xover(voq_xover* out, const voq_xover* in) {
  voq_xover xover = *in;
  clampXover(xover);
  return store(out, xover, in);
}

}  // extern "C"
