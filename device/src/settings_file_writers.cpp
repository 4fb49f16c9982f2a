// The section writers of the settings file and the safe save of a whole
// file.

#include <cmath>

#include "base/safe_file.h"
#include "settings_file_section.h"
#include "voq_file.h"

namespace {

using voq::ListText;
using voq::Section;

// Gains at the lowest value are written as the off value of the box.
constexpr float kLowestGain_dB = -20.1f;
// Two decimals turn this into "-120.00" in the gain list of the calibration section.
constexpr double kGainOffText_dB = -120.0;

// Fields the validators leave alone are written by the device's switch rule:
// any value other than 0 is on.
int switchOf(int32_t value) { return value != 0 ? 1 : 0; }

// A float handed to a printf-style call becomes a double anyway; this makes the conversion
// visible.
double text(float value) { return static_cast<double>(value); }

// Halves away from zero; values beyond any legal one are held so the
// conversion stays defined.
int roundedInt(float value) {
  // The negated comparison also catches NaN, which is neither above nor below 0 and so ends as 0.
  // Other examples: 80.5 gives 81, -80.5 gives -81 and 3e7 gives 1000000.
  if (!(std::fabs(value) < 1e6f)) return value > 0 ? 1000000 : value < 0 ? -1000000 : 0;
  return static_cast<int>(std::lround(value));
}

}  // namespace

namespace voq {

void putKeys(Section& s, const voq_control& control) {
  // Inputs count from 0 in memory and from 1 in the file, so input 0 is written as 1.
  s.set("input", "%u", control.input + 1u);
  s.set("volume_dB", "%+.1f", text(control.volume_dB));
  // Used as a table index without switchOf, so a value that has no word fails the section.
  s.word("mute", voq::kSwitchWords, control.mute);
}

// Fields passed through switchOf take any value. The other switches must already be an index with
// a word, or the whole section fails; voq_config_save_setup runs the validator first for that
// reason.
void putKeys(Section& s, const voq_setup& setup) {
  const voq_speaker_format& format = setup.speaker_format;
  s.set("display_brightness", "%.2f", text(setup.display_brightness));
  s.word("display_sleep", voq::kSwitchWords, setup.display_sleep);
  s.word("display_osd", voq::kSwitchWords, setup.display_osd);
  s.word("lock_settings", voq::kSwitchWords, setup.lock_settings);
  s.word("output_digital", voq::kSwitchWords, switchOf(setup.output_digital));
  s.word("volume_off", voq::kSwitchWords, switchOf(setup.volume_off));
  s.word("save_off", voq::kSwitchWords, switchOf(setup.save_off));
  s.set("standby_led", "%.3f", text(setup.standby_led));
  s.word("remote_pairing", voq::kSwitchWords, setup.remote_pairing);
  s.set("remote_id", "%d", setup.remote_id);
  s.word("speaker_fmt", voq_speaker_format_name, format.speaker_fmt, VOQ_SPEAKER_FORMATS);
  s.word("sub", voq::kSwitchWords, format.sub);
  s.word("multi_room", voq::kSwitchWords, format.multi_room);
  const struct {
    const char* key;
    uint32_t mask;
  } maps[] = {{"fl_map", format.fl_map}, {"fr_map", format.fr_map}, {"fc_map", format.fc_map},
              {"rl_map", format.rl_map}, {"rr_map", format.rr_map}, {"sub_map", format.sub_map}};
  // At least four hex digits are written: a mask of 3 becomes 0x0003.
  for (const auto& map : maps) s.set(map.key, "0x%04X", map.mask);
  s.word("line_level", voq::kLineLevelWords, setup.line_level);
  s.word("clarity_tuning", voq::kSwitchWords, switchOf(setup.clarity_tuning));
  // One key holds the values of all bands or all rooms, so the lists are collected first and
  // stored after the loops. The position in a list is the band or room index.
  ListText early, reverbGain, reverbTime, roomMute, roomGain;
  for (int band = 0; band < VOQ_CLARITY_BANDS; ++band) {
    early.add("%8.0f ", text(setup.clarity_er_ms[band]));
    reverbGain.add("%8.1f ", text(setup.clarity_r_gain_dB[band]));
    reverbTime.add("%8.0f ", text(setup.clarity_rt60_ms[band]));
  }
  for (int room = 0; room < VOQ_ROOMS; ++room) {
    roomMute.addWord(8, voq::kSwitchWords, switchOf(setup.room_mute[room]));
    roomGain.add("%8.1f ", text(setup.room_gain_dB[room]));
  }
  s.list("clarity_er_ms", early);
  s.list("clarity_r_gain_dB", reverbGain);
  s.list("clarity_rt60_ms", reverbTime);
  s.list("room_mute", roomMute);
  s.list("room_gain_dB", roomGain);
  for (int room = 0; room < VOQ_ROOMS; ++room) {
    char key[16];
    // Rooms count from 1 in the key: index 0 is written as room_1_name.
    std::snprintf(key, sizeof key, "room_%d_name", room + 1);
    s.name(key, setup.room_name[room], VOQ_ROOM_NAME_SIZE);
  }
}

namespace {

// The number is the one used in the key and starts at 1; the caller adds 1 to the array index.
void putInputKeys(Section& s, int number, const voq_input& input) {
  char key[32];
  const auto named = [&](const char* field) {
    // Each call overwrites the same buffer, so a returned key must be used before the next call.
    // Number 2 with "hide" gives input_2_hide.
    std::snprintf(key, sizeof key, "input_%d_%s", number, field);
    return key;
  };
  s.name(named("name"), input.name, VOQ_NAME_SIZE);
  s.word(named("physical"), voq_physical_input_name, input.physical, VOQ_PHYSICAL_INPUTS);
  s.word(named("hide"), voq::kSwitchWords, input.hide);
  s.word(named("preset"), voq::kPresetWords, input.preset);
  s.set(named("gain_dB"), "%+.1f", text(input.gain_dB));
  s.set(named("delay_ms"), "%.0f", text(input.delay_ms));
  // The word follows the position in the table: 0 is OFF and 3 is HDMI 3.
  s.word(named("hdmi_show"), voq::kHdmiShowWords, input.hdmi_show);
}

// Writes one preset under keys that start with its number, counted from 1. A switch or choice
// without a matching word fails the whole presets section, not just this preset.
void putPresetKeys(Section& s, int number, const voq_preset& p) {
  char key[40];
  const auto named = [&](const char* field) {
    std::snprintf(key, sizeof key, "preset_%d_%s", number, field);
    return key;
  };
  s.name(named("name"), p.name, VOQ_NAME_SIZE);
  const struct {
    const char* field;
    int32_t value;
  } switches[] = {{"hide", p.hide},
                  {"bmgt", p.bmgt},
                  {"eq", p.eq},
                  {"trim", p.trim},
                  {"immersive_audio", p.immersive_audio},
                  {"tone_control", p.tone_control}};
  // The names and values are paired in the array above, so a further switch needs only one more
  // row there.
  for (const auto& sw : switches) s.word(named(sw.field), voq::kSwitchWords, sw.value);
  // The minimum width adds nothing from 0 to 9.99, as 0.5 already fills four characters as "0.50".
  s.set(named("center"), "%-4.2f", text(p.center));
  s.set(named("depth_3d"), "%-4.2f", text(p.depth_3d));
  s.set(named("immersion_gain"), "%-4.2f", text(p.immersion_gain));
  // Two keys the box no longer has, kept for older readers.
  s.set(named("immersion_high"), "%-4.2f", 0.5);
  s.set(named("immersion_size"), "%-4.2f", 0.5);
  s.set(named("clarity"), "%-4.2f", text(p.clarity));
  s.set(named("dynamic_range"), "%-4.2f", text(p.dynamic_range));
  s.set(named("lowcut_Hz"), "%.0f", text(p.lowcut_Hz));
  s.set(named("center_dB"), "%+.2f", text(p.center_dB));
  s.set(named("dry_center"), "%s", "");
  s.set(named("mono_upmix"), "%s", "");
  s.word(named("broadcast"), voq::kSwitchWords, p.broadcast);
  s.word(named("wide_stereo"), voq::kSwitchWords, p.wide_stereo);
  s.set(named("gain_dB"), "%+.2f", text(p.gain_dB));
  s.set(named("bass_gain_dB"), "%+.2f", text(p.bass_gain_dB));
  s.set(named("bass_freq_Hz"), "%.0f", text(p.bass_freq_Hz));
  s.set(named("treble_gain_dB"), "%+.2f", text(p.treble_gain_dB));
  s.set(named("treble_freq_Hz"), "%.0f", text(p.treble_freq_Hz));
  // The same value goes out under both keys, mode and orientation, so a reader of either one gets
  // the same number.
  s.set(named("mode"), "%d", p.orientation);
  s.set(named("orientation"), "%d", p.orientation);
}

void putXoverKeys(Section& s, int number, const voq_xover& xover) {
  char key[32];
  const auto named = [&](const char* field) {
    std::snprintf(key, sizeof key, "xover_%d_%s", number, field);
    return key;
  };
  // The value is a position in the table and not the filter order itself: 1 is written as ORDER 2
  // and 4 as ORDER 2 ALT.
  s.word(named("order"), voq::kXoverOrderWords, xover.order);
  s.set(named("cutoff_Hz"), "%.0f", text(xover.cutoff_Hz));
  s.word(named("lp_inv"), voq::kSwitchWords, xover.lp_inv);
  s.word(named("f_overlap"), voq::kSwitchWords, xover.f_overlap);
  s.word(named("lp_off"), voq::kSwitchWords, xover.lp_off);
  s.word(named("hp_off"), voq::kSwitchWords, xover.hp_off);
}

}  // namespace

void putKeys(Section& s, const voq_inputs& inputs) {
  // Too many inputs fail the section, yet the code runs on. The second condition of the loop below
  // keeps the index inside the array whatever the count says.
  if (inputs.num_inputs > VOQ_MAX_INPUTS) s.fail();
  s.set("num_inputs", "%u", inputs.num_inputs);
  s.word("phono_type", voq::kPhonoWords, inputs.phono_type);
  s.word("analog_filter", voq::kAnalogFilterWords, inputs.analog_filter);
  s.word("usb_audio_class", voq::kUsbClassWords, inputs.usb_audio_class);
  s.name("dlna_name", inputs.dlna_name, VOQ_NAME_SIZE);
  for (uint32_t i = 0; i < inputs.num_inputs && i < VOQ_MAX_INPUTS; ++i)
    putInputKeys(s, static_cast<int>(i) + 1, inputs.inputs[i]);
}

void putKeys(Section& s, const voq_presets& presets) {
  // Handled as for the inputs: the count fails the section, and the loop has its own limit.
  if (presets.num_presets > VOQ_MAX_PRESETS) s.fail();
  s.set("num_presets", "%u", presets.num_presets);
  for (uint32_t i = 0; i < presets.num_presets && i < VOQ_MAX_PRESETS; ++i)
    putPresetKeys(s, static_cast<int>(i) + 1, presets.presets[i]);
}

void putKeys(Section& s, const voq_calibration& c) {
  // Both counts steer the loops over fixed arrays below, so this leaves before the first of them
  // runs.
  if (c.num_channels > VOQ_MAX_OUTPUTS || c.num_eq > VOQ_MAX_EQ_CELLS) return s.fail();
  const int channels = static_cast<int>(c.num_channels);
  s.set("num_channels", "%u", c.num_channels);
  s.set("num_eq", "%u", c.num_eq);
  s.word("limiter", voq::kLimiterWords, c.limiter);
  s.set("eq_on_gain_dB", "%+.1f", text(c.eq_on_gain_dB));
  ListText gains, delays, polarities, sizes;
  // All four lists grow by one item per channel, so the same column in each belongs to the same
  // output.
  for (int i = 0; i < channels; ++i) {
    const voq_output& output = c.outputs[i];
    // A gain of -20.1 or lower is written as -120.00, while -20.0 stays -20.00.
    gains.add("%-+8.2f ", output.gain_dB <= kLowestGain_dB ? kGainOffText_dB : text(output.gain_dB));
    delays.add("%-+8.2f ", text(output.delay_ms));
    polarities.addWord(8, voq::kPolarityWords, output.polarity);
    sizes.addWord(8, voq::kSpeakerSizeWords, output.spk_size);
  }
  s.list("gain_dB", gains);
  s.list("delay_ms", delays);
  s.list("polarity", polarities);
  s.list("spk_size", sizes);
  // The keys count the crossovers from 1, the array from 0.
  putXoverKeys(s, 1, c.xover[0]);
  putXoverKeys(s, 2, c.xover[1]);
  // Written as a whole number: 24.6 becomes 25.
  s.set("subsonic_freq_Hz", "%d", roundedInt(c.subsonic_freq_Hz));
  s.set("sub_overhead_dB", "%+.1f", text(c.sub_overhead_dB));
  s.set("lfe_gain_dB", "%+.1f", text(c.lfe_gain_dB));
  s.set("bass_trim_dB", "%+.1f", text(c.bass_trim_dB));
  // Each output gets num_eq cells, the count written above, so a reader knows how many items to
  // expect in each list.
  for (int i = 0; i < channels; ++i) s.eqCells(i + 1, c.outputs[i].eq, static_cast<int>(c.num_eq));
}

}  // namespace voq

extern "C" {

int voq_config_write_version(FILE* file, int model_code) {
  if (!file) return VOQ_BAD_ARGUMENT;
  char model[32] = {};
  // One byte less than the buffer is offered, so the zero fill still ends the text when a name
  // uses all the space offered.
  voq_model_name(model, sizeof model - 1, model_code);
  Section s("version");
  s.set("model", "%s", model);
  s.set("file_format", "%d", VOQ_FILE_FORMAT);
  // A null comment makes an empty function, which Section::write skips.
  return s.write(file, nullptr);
}

// Writes the values as they are. voq_config_save_control is the variant that validates a copy
// first; the other sections have the same pair.
int voq_config_write_control(const voq_control* control, FILE* file) {
  if (!control || !file) return VOQ_BAD_ARGUMENT;
  Section s("control");
  voq::putKeys(s, *control);
  return s.write(file, voq::writeControlComment);
}

int voq_config_write_setup(const voq_setup* setup, FILE* file) {
  if (!setup || !file) return VOQ_BAD_ARGUMENT;
  Section s("setup");
  voq::putKeys(s, *setup);
  return s.write(file, voq::writeSetupComment);
}

int voq_config_write_inputs(const voq_inputs* inputs, FILE* file, int model_code) {
  if (!inputs || !file) return VOQ_BAD_ARGUMENT;
  Section s("inputs");
  voq::putKeys(s, *inputs);
  // Section::write passes the comment writer only the file, so the lambda brings the model code
  // along.
  return s.write(file, [model_code](FILE* f) { voq::writeInputsComment(f, model_code); });
}

int voq_config_write_presets(const voq_presets* presets, FILE* file) {
  if (!presets || !file) return VOQ_BAD_ARGUMENT;
  Section s("presets");
  voq::putKeys(s, *presets);
  return s.write(file, voq::writePresetsComment);
}

// Fails without output when a count exceeds its array or a choice has no word, since Section holds
// everything back until write().
int voq_config_write_calibration(const voq_calibration* calibration, FILE* file) {
  if (!calibration || !file) return VOQ_BAD_ARGUMENT;
  Section s("calibration");
  voq::putKeys(s, *calibration);
  return s.write(file, voq::writeCalibrationComment);
}

int voq_config_save_control(const voq_control* control, FILE* file) {
  if (!control) return VOQ_BAD_ARGUMENT;
  voq_control copy;
  // The validator fills a copy, so the caller's values stay as they are and the file gets the
  // validated ones. A null file is caught by the write function.
  voq_control_validate(&copy, control);
  return voq_config_write_control(&copy, file);
}

int voq_config_save_setup(const voq_setup* setup, FILE* file, int model_code) {
  if (!setup) return VOQ_BAD_ARGUMENT;
  voq_setup copy;
  // Unlike the control block, the setup is validated with the model code.
  voq_setup_validate(&copy, setup, model_code);
  return voq_config_write_setup(&copy, file);
}

int voq_config_save_inputs(const voq_inputs* inputs, FILE* file, int model_code) {
  if (!inputs) return VOQ_BAD_ARGUMENT;
  voq_inputs copy;
  // The validator gets the largest preset count, because the presets saved alongside are not known
  // here.
  voq_inputs_validate(&copy, inputs, VOQ_MAX_PRESETS);
  return voq_config_write_inputs(&copy, file, model_code);
}

int voq_config_save_presets(const voq_presets* presets, FILE* file) {
  if (!presets) return VOQ_BAD_ARGUMENT;
  voq_presets copy;
  voq_presets_validate(&copy, presets);
  return voq_config_write_presets(&copy, file);
}

int voq_config_save_calibration(const voq_calibration* calibration, FILE* file) {
  if (!calibration) return VOQ_BAD_ARGUMENT;
  voq_calibration copy;
  // Validation comes before the writer's check of num_channels and num_eq, so that check sees the
  // validated counts.
  voq_calibration_validate(&copy, calibration);
  return voq_config_write_calibration(&copy, file);
}

// Writes the version and then the five sections, each only if everything before it gave 0. The
// first error stops the chain and is returned unchanged, for example VOQ_NO_MEMORY from a section.
int voq_config_save_file(const char* path, int model_code, const voq_control* control, const voq_setup* setup,
                         const voq_inputs* inputs, const voq_presets* presets,
                         const voq_calibration* calibration) {
  // All pointers are checked before the file is opened, so a missing block does not even start a
  // save.
  if (!path || !control || !setup || !inputs || !presets || !calibration) return VOQ_BAD_ARGUMENT;
  base_safe_file file;
  if (base_safe_file_open(&file, path) != 0) return VOQ_FAILED;
  int result = voq_config_write_version(file.fp, model_code);
  if (result == 0) result = voq_config_save_control(control, file.fp);
  if (result == 0) result = voq_config_save_setup(setup, file.fp, model_code);
  if (result == 0) result = voq_config_save_inputs(inputs, file.fp, model_code);
  if (result == 0) result = voq_config_save_presets(presets, file.fp);
  if (result == 0) result = voq_config_save_calibration(calibration, file.fp);
  if (result != 0) {
    // After a successful open, each path ends in either abort or commit, never both.
    base_safe_file_abort(&file);
    return result;
  }
  // The save counts as done only once the commit succeeds; sections written without error are not
  // enough.
  return base_safe_file_commit(&file) == 0 ? VOQ_OK : VOQ_FAILED;
}

}  // extern "C"
