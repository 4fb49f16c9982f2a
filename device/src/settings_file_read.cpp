// The section readers of file formats 3, 4 and 5. Older formats lack many
// keys and know fewer words; fields a format does not read keep what the
// record holds. Counts of inputs and presets are held to their records'
// ranges before entries are read, so the entries read are those kept.

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "settings_file_internal.h"
#include "settings_file_section.h"
#include "voq_file.h"

namespace voq {

namespace {

// Each section reader copies its keys into the record in the way the given format asks. A
// mandatory key is read with a sentinel or -1 standing for "missing"; refused.check then notes the
// key and gives the verdict. An optional key falls back to a default, and values that had to be
// altered are noted in `replaced`. Reading mostly goes on after a refusal, so one pass can name
// several keys; the record may therefore be partly overwritten when a reader returns false. The
// functions at the end run one reader on a path with a fixed format.
constexpr float kMissingLevel_dB = -96.0f;  // sentinels: reading exactly
constexpr float kMissingValue = -1.0f;      // this value counts as missing
constexpr float kMissingLfe_dB = -120.0f;
// Floor for output gains read from format 5: -96 becomes -20.1, while formats 3 and 4 keep the
// number as read.
constexpr float kLowestGain_dB = -20.1f;

// A word that may be missing: missing gives `missing`, an unknown word -1.
int readWordOr(const base_ini_file* dict, const char* key, const WordTable& table, int missing) {
  // readWord gives -1 for a missing key and for an unknown word alike; asking hasKey first tells
  // the two apart, so a caller can refuse only the unknown word.
  return hasKey(dict, key) ? readWord(dict, key, table) : missing;
}

uint32_t capped(uint32_t count, uint32_t capacity) { return std::min(count, capacity); }

// A list of one number per band or room; a list that does not hold exactly
// that many numbers gives `otherwise`, and sets `replaced` when present.
template <size_t Count>
void readFixedList(const base_ini_file* dict, const char* key, float (&values)[Count],
                   const float (&otherwise)[Count], ReplacedKeys& replaced) {
  float read[Count];
  // A short list, an overlong one (kListFailed) and a missing key all fail this comparison; hasKey
  // then keeps the missing key out of `replaced`.
  const bool complete = voq_config_get_float_list(dict, key, read, Count) == static_cast<int>(Count);
  if (!complete && hasKey(dict, key)) replaced.add(key);
  // All or nothing: a list with one number too few brings in the whole default list, not a mixture
  // of both.
  std::copy(std::begin(complete ? read : otherwise), std::end(complete ? read : otherwise), values);
}

// The clarity tuning and the rooms, which only format 5 carries.
void readSetupRooms(const base_ini_file* dict, voq_setup& s, ReplacedKeys& replaced) {
  // An unknown word is taken as off, the device's reading of anything but 1.
  s.clarity_tuning = readOptionalWord(dict, "setup:clarity_tuning", kSwitchWords, 0, replaced);
  // Count is deduced from the field and from the default list, so a default list of another length
  // does not compile.
  readFixedList(dict, "setup:clarity_er_ms", s.clarity_er_ms, {60.0f, 40.0f, 30.0f, 20.0f}, replaced);
  readFixedList(dict, "setup:clarity_r_gain_dB", s.clarity_r_gain_dB, {-3.0f, -3.0f, -3.0f, -3.0f}, replaced);
  readFixedList(dict, "setup:clarity_rt60_ms", s.clarity_rt60_ms, {600.0f, 400.0f, 300.0f, 200.0f}, replaced);
  int mutes[VOQ_ROOMS];
  const bool mutesRead =
      voq_config_get_choice_list(dict, "setup:room_mute", kSwitchWords, mutes, VOQ_ROOMS) == VOQ_ROOMS;
  if (!mutesRead && hasKey(dict, "setup:room_mute")) replaced.add("setup:room_mute");
  readFixedList(dict, "setup:room_gain_dB", s.room_gain_dB, {0.0f, 0.0f, 0.0f, 0.0f}, replaced);
  for (int room = 0; room < VOQ_ROOMS; ++room) {
    // One word too few in the list unmutes all the rooms, not just the last.
    s.room_mute[room] = mutesRead ? mutes[room] : 0;
    // The file counts rooms from 1: room 0 reads room_1_name and is called "ROOM 1" when that key
    // is missing.
    if (!readName(dict, Key("setup", "room_", room + 1, "_name"), s.room_name[room], VOQ_ROOM_NAME_SIZE,
                  replaced))
      std::snprintf(s.room_name[room], VOQ_ROOM_NAME_SIZE, "ROOM %d", room + 1);
  }
}

bool readMap(const base_ini_file* dict, const char* key, uint32_t& map, ReplacedKeys& replaced,
             RefusedKeys& refused) {
  // Starting from the record's map means that text which is no mask leaves the map as it was and
  // is only noted in `replaced`. A missing key gives -1 and is refused like a negative number,
  // with the map untouched.
  int value = static_cast<int>(map);
  readMask(dict, key, value, -1, replaced);
  if (!refused.check(key, value >= 0)) return false;
  map = static_cast<uint32_t>(value);
  return true;
}

// A count of entries held to 1..capacity before the entries are read, so
// the entries read are those the record keeps; false when it is missing or
// negative.
bool readCount(const base_ini_file* dict, const char* key, uint32_t& count, uint32_t capacity,
               ReplacedKeys& replaced, RefusedKeys& refused) {
  int value = static_cast<int>(count);
  readInteger(dict, key, value, -1, replaced);
  // The sign must be checked before the cast below: -1 would turn into 4294967295 and be held to
  // the capacity instead of being refused.
  if (!refused.check(key, value >= 0)) return false;
  // With a capacity of 8, a count of 12 becomes 8 and a count of 0 becomes 1; both are noted as
  // replaced.
  const uint32_t held = std::clamp<uint32_t>(static_cast<uint32_t>(value), 1, capacity);
  if (held != static_cast<uint32_t>(value)) replaced.add(key);
  count = held;
  return true;
}

// The words are stored before they are checked, so a refused input can be left with -1 in its
// fields.
bool readInput(const base_ini_file* dict, int number, voq_input& input, ReplacedKeys& replaced,
               RefusedKeys& refused) {
  // For number 2, key("_hide") gives "inputs:input_2_hide". The temporary Key lives until the end
  // of the full expression, long enough for the call it is passed to.
  const auto key = [number](const char* field) { return Key("inputs", "input_", number, field); };
  // A missing name ends this input at once, so its other keys are neither read nor named.
  if (!refused.check(key("_name"), readName(dict, key("_name"), input.name, sizeof input.name, replaced)))
    return false;
  input.physical = readWord(dict, key("_physical"), voq_physical_input_name, VOQ_PHYSICAL_INPUTS);
  input.hide = readWord(dict, key("_hide"), kSwitchWords);
  input.preset = readWord(dict, key("_preset"), kPresetWords);
  // Text that is no number leaves the gain the record already held, so the check below refuses a
  // missing key but lets such text pass with its note in `replaced`.
  readNumber(dict, key("_gain_dB"), input.gain_dB, kMissingLevel_dB, replaced);
  readNumber(dict, key("_delay_ms"), input.delay_ms, kMissingValue, replaced);
  input.hdmi_show = readWord(dict, key("_hdmi_show"), kHdmiShowWords);
  // In this chain the check stands before `&& valid` so that it runs even after an earlier
  // refusal. The other way round, short-circuiting would leave the later keys unnamed.
  bool valid = refused.check(key("_physical"), input.physical >= 0);
  valid = refused.check(key("_hide"), input.hide >= 0) && valid;
  valid = refused.check(key("_preset"), input.preset >= 0) && valid;
  valid = refused.check(key("_gain_dB"), input.gain_dB != kMissingLevel_dB) && valid;
  valid = refused.check(key("_delay_ms"), input.delay_ms != kMissingValue) && valid;
  return refused.check(key("_hdmi_show"), input.hdmi_show >= 0) && valid;
}

// Unlike readInput, this carries on after a missing name, so the preset's other refused keys are
// named in the same pass.
bool readPreset(const base_ini_file* dict, int number, voq_preset& p, int format, ReplacedKeys& replaced,
                RefusedKeys& refused) {
  const auto key = [number](const char* field) { return Key("presets", "preset_", number, field); };
  bool valid = refused.check(key("_name"), readName(dict, key("_name"), p.name, sizeof p.name, replaced));
  // The table entries refer to the fields of p, so the loop below writes straight into the preset.
  const struct {
    const char* field;
    int32_t& value;
  } switches[] = {{"_hide", p.hide},
                  {"_bmgt", p.bmgt},
                  {"_eq", p.eq},
                  {"_trim", p.trim},
                  {"_immersive_audio", p.immersive_audio},
                  {"_tone_control", p.tone_control}};
  for (const auto& sw : switches) {
    sw.value = readWord(dict, key(sw.field), kSwitchWords);
    valid = refused.check(key(sw.field), sw.value >= 0) && valid;
  }
  const struct {
    const char* field;
    float& value;
    float missing;
  } required[] = {{"_center", p.center, kMissingValue},
                  {"_bass_gain_dB", p.bass_gain_dB, kMissingLevel_dB},
                  {"_treble_gain_dB", p.treble_gain_dB, kMissingLevel_dB},
                  {"_bass_freq_Hz", p.bass_freq_Hz, kMissingValue},
                  {"_treble_freq_Hz", p.treble_freq_Hz, kMissingValue},
                  {"_depth_3d", p.depth_3d, kMissingValue},
                  {"_immersion_gain", p.immersion_gain, kMissingValue}};
  // Formats 3 and 4 know the first five.
  const size_t requiredCount = format >= 5 ? std::size(required) : 5;
  // For formats 3 and 4 the loop ends with _treble_freq_Hz; _depth_3d and _immersion_gain keep
  // what the record holds. The order of the table matters for that.
  for (size_t i = 0; i < requiredCount; ++i) {
    readNumber(dict, key(required[i].field), required[i].value, required[i].missing, replaced);
    // An exact comparison of floats works here because readNumber stores this very constant for a
    // missing key.
    valid = refused.check(key(required[i].field), required[i].value != required[i].missing) && valid;
  }
  if (format < 5) return valid;
  const struct {
    const char* field;
    float& value;
    float missing;
  } optional[] = {{"_clarity", p.clarity, 0.0f},
                  {"_dynamic_range", p.dynamic_range, 1.0f},
                  {"_lowcut_Hz", p.lowcut_Hz, 0.0f},
                  {"_center_dB", p.center_dB, 0.0f},
                  {"_gain_dB", p.gain_dB, 0.0f}};
  // These keys cannot refuse the preset: a missing one simply gives the default in its row.
  for (const auto& number : optional)
    readNumber(dict, key(number.field), number.value, number.missing, replaced);
  p.broadcast = readOptionalWord(dict, key("_broadcast"), kSwitchWords, 0, replaced);
  p.wide_stereo = readOptionalWord(dict, key("_wide_stereo"), kSwitchWords, 0, replaced);
  // _mode takes precedence over _orientation. With -1 both as the start value and for a missing
  // key, an absent, unreadable or negative _mode falls through to _orientation.
  int mode = -1;
  readInteger(dict, key("_mode"), mode, -1, replaced);
  if (mode >= 0) {
    p.orientation = mode;
  } else {
    int orientation = 0;
    readInteger(dict, key("_orientation"), orientation, 0, replaced);
    // An _orientation of 4 is kept, 5 or more becomes 0.
    p.orientation = orientation >= 5 ? 0 : orientation;
  }
  return valid;
}

bool readXover(const base_ini_file* dict, int number, voq_xover& xover, int format, ReplacedKeys& replaced,
               RefusedKeys& refused) {
  const auto key = [number](const char* field) { return Key("calibration", "xover_", number, field); };
  xover.order = readWord(dict, key("_order"), kXoverOrderWords);
  readNumber(dict, key("_cutoff_Hz"), xover.cutoff_Hz, kMissingValue, replaced);
  // Formats 3 and 4 leave these four switches as the record holds them; in format 5 a missing one
  // is stored as 0.
  if (format >= 5) {
    const struct {
      const char* field;
      int32_t& value;
    } switches[] = {{"_lp_inv", xover.lp_inv},
                    {"_f_overlap", xover.f_overlap},
                    {"_lp_off", xover.lp_off},
                    {"_hp_off", xover.hp_off}};
    for (const auto& sw : switches) sw.value = readWordOr(dict, key(sw.field), kSwitchWords, 0);
  }
  // OFF is for the bass crossover of older boxes only.
  const bool orderValid = refused.check(key("_order"), xover.order > 0);
  // orderValid stands last so that a bad cutoff is named even when the order was refused too.
  return refused.check(key("_cutoff_Hz"), xover.cutoff_Hz != kMissingValue) && orderValid;
}

// A list of one item per output; false unless it holds `channels` items.
template <typename Item, typename Read>
bool readOutputList(voq_calibration& c, int channels, Item voq_output::*field, const char* key, Read read,
                    RefusedKeys& refused) {
  // The list goes into a local array first, so a refused list changes no output.
  Item items[VOQ_MAX_OUTPUTS];
  // channels is never negative, so kListFailed (-1) fails the same comparison as a list that is
  // too short.
  if (!refused.check(key, read(key, items) == channels)) return false;
  for (int i = 0; i < channels; ++i) c.outputs[i].*field = items[i];
  return true;
}

}  // namespace

bool readControl(const base_ini_file* dict, voq_control& control, int, ReplacedKeys& replaced,
                 RefusedKeys& refused) {
  // The file counts inputs from 1 and the record from 0: 3 in the file is stored as 2. Unreadable
  // text gives the record's own input back, while 0, a negative number or a missing key is
  // refused.
  int input = static_cast<int>(control.input) + 1;
  readInteger(dict, "control:input", input, -1, replaced);
  bool valid = refused.check("control:input", input > 0);
  // Stored only when valid, because a refused number minus one would wrap to a huge unsigned
  // input.
  if (valid) control.input = static_cast<uint32_t>(input - 1);
  readNumber(dict, "control:volume_dB", control.volume_dB, kMissingLevel_dB, replaced);
  control.mute = readWord(dict, "control:mute", kSwitchWords);
  valid = refused.check("control:volume_dB", control.volume_dB != kMissingLevel_dB) && valid;
  return refused.check("control:mute", control.mute >= 0) && valid;
}

bool readSetup(const base_ini_file* dict, voq_setup& s, int format, ReplacedKeys& replaced,
               RefusedKeys& refused) {
  const bool v3 = format == 3;
  voq_speaker_format& f = s.speaker_format;
  bool valid = true;

  readNumber(dict, "setup:display_brightness", s.display_brightness, kMissingValue, replaced);
  // Formats 4 and 5 do not check this key afterwards: a missing one leaves -1 in the record and
  // the section still counts as read. Only format 3 refuses it, in the table further down.
  s.display_sleep = readWord(dict, "setup:display_sleep", kSwitchWords);
  s.display_osd = readOptionalWord(dict, "setup:display_osd", kSwitchWords, 0, replaced);
  if (!v3) s.lock_settings = readWord(dict, "setup:lock_settings", kSwitchWords);
  if (format >= 5) {
    s.output_digital = readOptionalWord(dict, "setup:output_digital", kSwitchWords, 0, replaced);
    s.volume_off = readOptionalWord(dict, "setup:volume_off", kSwitchWords, 0, replaced);
    s.save_off = readOptionalWord(dict, "setup:save_off", kSwitchWords, 0, replaced);
  }
  readNumber(dict, "setup:standby_led", s.standby_led, kMissingValue, replaced);
  s.remote_pairing = readWord(dict, "setup:remote_pairing", kSwitchWords);
  // Held to the byte's range before it is stored, so 999 cannot wrap to 231.
  int remoteId = s.remote_id;
  readInteger(dict, "setup:remote_id", remoteId, -1, replaced);
  s.remote_id = static_cast<uint8_t>(std::clamp(remoteId, 0, UINT8_MAX));
  // 300 is stored as 255 and noted. A missing key arrives as -1, is stored as 0 and is noted as
  // well.
  if (s.remote_id != remoteId) replaced.add("setup:remote_id");
  // No key sets this field; it is 0 after reading, whatever the record held before.
  s.measurement_mode = 0;
  f.speaker_fmt = readWord(dict, "setup:speaker_fmt", voq_speaker_format_name, VOQ_SPEAKER_FORMATS);
  if (v3) {
    // `usable` is worked out when the table is built, so the table must come after the reads
    // above. It tests remoteId and not the stored byte, which can no longer show that the key was
    // missing.
    const struct {
      const char* key;
      bool usable;
    } required[] = {{"setup:display_brightness", s.display_brightness >= 0},
                    {"setup:display_sleep", s.display_sleep >= 0},
                    {"setup:standby_led", s.standby_led >= 0},
                    {"setup:remote_pairing", s.remote_pairing >= 0},
                    {"setup:remote_id", remoteId >= 0},
                    {"setup:speaker_fmt", f.speaker_fmt >= 0}};
    for (const auto& r : required) valid = refused.check(r.key, r.usable) && valid;
    f.multi_room = 0;
  } else {
    // Not checked by itself, unlike multi_room, where a missing key means 0 and an unknown word
    // refuses the section.
    f.sub = readWord(dict, "setup:sub", kSwitchWords);
    f.multi_room = readWordOr(dict, "setup:multi_room", kSwitchWords, 0);
    // A plain assignment is enough because nothing has been refused yet on this branch.
    valid = refused.check("setup:multi_room", f.multi_room >= 0);
  }
  valid = readMap(dict, "setup:fl_map", f.fl_map, replaced, refused) && valid;
  valid = readMap(dict, "setup:fr_map", f.fr_map, replaced, refused) && valid;
  // Format 3 reads only fl_map, fr_map and sub_map; the three maps here then keep the record's
  // values.
  if (!v3) {
    valid = readMap(dict, "setup:fc_map", f.fc_map, replaced, refused) && valid;
    valid = readMap(dict, "setup:rl_map", f.rl_map, replaced, refused) && valid;
    valid = readMap(dict, "setup:rr_map", f.rr_map, replaced, refused) && valid;
  }
  valid = readMap(dict, "setup:sub_map", f.sub_map, replaced, refused) && valid;
  // Format 3 had no sub switch: a sub map tells.
  if (v3 && f.sub_map != 0) f.sub = 1;
  s.line_level = readWord(dict, "setup:line_level", kLineLevelWords);
  valid = refused.check("setup:line_level", s.line_level >= 0) && valid;

  // The rooms come last because they can refuse nothing: once the section is refused, reading them
  // would only add notes about values that are not used.
  if (format >= 5 && valid) readSetupRooms(dict, s, replaced);
  return valid;
}

bool readInputs(const base_ini_file* dict, voq_inputs& in, int format, ReplacedKeys& replaced,
                RefusedKeys& refused) {
  // Without a usable count it is unknown which inputs to expect, so reading stops and only this
  // key is named.
  if (!readCount(dict, "inputs:num_inputs", in.num_inputs, VOQ_MAX_INPUTS, replaced, refused)) return false;
  // A word that only the format 5 table holds gives -1 in an earlier file and so refuses the
  // section.
  in.phono_type = readWord(dict, "inputs:phono_type", format >= 5 ? kPhonoWords : kPhonoWordsOld);
  in.analog_filter =
      format >= 4 ? readOptionalWord(dict, "inputs:analog_filter", kAnalogFilterWords, 0, replaced) : 0;
  in.usb_audio_class = readWord(dict, "inputs:usb_audio_class", kUsbClassWords);
  bool valid = refused.check("inputs:phono_type", in.phono_type >= 0);
  valid = refused.check("inputs:usb_audio_class", in.usb_audio_class >= 0) && valid;
  valid = refused.check("inputs:dlna_name",
                        readName(dict, "inputs:dlna_name", in.dlna_name, sizeof in.dlna_name, replaced)) &&
          valid;
  // Inputs are read only while all is valid, so the first refused input ends the loop. The index
  // stays within the array because readCount held num_inputs to VOQ_MAX_INPUTS.
  for (uint32_t i = 0; i < in.num_inputs && valid; ++i)
    valid = readInput(dict, static_cast<int>(i) + 1, in.inputs[i], replaced, refused);
  return valid;
}

bool readPresets(const base_ini_file* dict, voq_presets& p, int format, ReplacedKeys& replaced,
                 RefusedKeys& refused) {
  // A refused count does not end the reading here, unlike in readInputs: the presets are still
  // read so that their bad keys are named too.
  const bool valid =
      readCount(dict, "presets:num_presets", p.num_presets, VOQ_MAX_PRESETS, replaced, refused);
  bool presetsValid = true;
  // After a refused count, num_presets is still the number the record came with, which nothing
  // here has checked; the cap keeps the index within the array.
  for (uint32_t i = 0; i < capped(p.num_presets, VOQ_MAX_PRESETS); ++i)
    presetsValid =
        readPreset(dict, static_cast<int>(i) + 1, p.presets[i], format, replaced, refused) && presetsValid;
  return valid && presetsValid;
}

bool readCalibration(const base_ini_file* dict, voq_calibration& c, int format, ReplacedKeys& replaced,
                     RefusedKeys& refused) {
  // Read through int copies, since a negative or missing count could not be told from a large one
  // in the record's unsigned fields.
  int numChannels = static_cast<int>(c.num_channels);
  int numEq = static_cast<int>(c.num_eq);
  readInteger(dict, "calibration:num_channels", numChannels, -1, replaced);
  readInteger(dict, "calibration:num_eq", numEq, -1, replaced);
  if (!refused.check("calibration:num_channels", numChannels >= 0)) return false;
  c.num_channels = static_cast<uint32_t>(numChannels);
  if (!refused.check("calibration:num_eq", numEq >= 0)) return false;
  c.num_eq = static_cast<uint32_t>(numEq);
  // c.num_channels keeps the file's number even beyond VOQ_MAX_OUTPUTS. The capped number is what
  // indexes the outputs, and the lists below must hold exactly that many items.
  const int channels = static_cast<int>(capped(c.num_channels, VOQ_MAX_OUTPUTS));

  c.limiter = readWord(dict, "calibration:limiter", kLimiterWords);
  bool valid = refused.check("calibration:limiter", c.limiter >= 0);
  if (format >= 5) readNumber(dict, "calibration:eq_on_gain_dB", c.eq_on_gain_dB, 0.0f, replaced);
  const auto numbers = [&](const char* key, float* items) {
    return voq_config_get_float_list(dict, key, items, channels);
  };
  // Binds a word table into a function of the same shape as `numbers`, so word lists and number
  // lists both go through readOutputList.
  const auto words = [&](const WordTable& table) {
    return [&](const char* key, int32_t* items) {
      return voq_config_get_choice_list(dict, key, table, items, channels);
    };
  };
  // The call stands before `&& valid` so that each list is read, and named if refused, whatever
  // happened to the ones before it.
  valid = readOutputList(c, channels, &voq_output::gain_dB, "calibration:gain_dB", numbers, refused) && valid;
  valid =
      readOutputList(c, channels, &voq_output::delay_ms, "calibration:delay_ms", numbers, refused) && valid;
  valid = readOutputList(c, channels, &voq_output::polarity, "calibration:polarity", words(kPolarityWords),
                         refused) &&
          valid;
  valid = readOutputList(c, channels, &voq_output::spk_size, "calibration:spk_size", words(kSpeakerSizeWords),
                         refused) &&
          valid;
  // Format 5 writes the lowest gain as the box's off value.
  if (format >= 5)
    for (int i = 0; i < channels; ++i) c.outputs[i].gain_dB = std::max(c.outputs[i].gain_dB, kLowestGain_dB);
  // Outputs past those of the file get only this field reset; their other fields keep what the
  // record holds.
  for (int i = channels; i < VOQ_MAX_OUTPUTS; ++i) c.outputs[i].spk_size = 0;

  valid = readXover(dict, 1, c.xover[0], format, replaced, refused) && valid;
  valid = readXover(dict, 2, c.xover[1], format, replaced, refused) && valid;
  // lfe_gain_dB has a lower sentinel than the other levels, so -96 is a usable value there but
  // counts as missing for sub_overhead_dB and bass_trim_dB.
  const struct {
    const char* key;
    float& value;
    float missing;
  } required[] = {{"calibration:subsonic_freq_Hz", c.subsonic_freq_Hz, kMissingValue},
                  {"calibration:sub_overhead_dB", c.sub_overhead_dB, kMissingLevel_dB},
                  {"calibration:bass_trim_dB", c.bass_trim_dB, kMissingLevel_dB},
                  {"calibration:lfe_gain_dB", c.lfe_gain_dB, kMissingLfe_dB}};
  for (const auto& number : required) {
    readNumber(dict, number.key, number.value, number.missing, replaced);
    valid = refused.check(number.key, number.value != number.missing) && valid;
  }

  // More cells than an output holds leave every list unread: the count
  // alone is named.
  if (!refused.check("calibration:num_eq", numEq <= VOQ_MAX_EQ_CELLS)) return false;
  for (int i = 0; i < channels; ++i) {
    char list[16];
    // Output 0 reads the lists named after "eq_1".
    std::snprintf(list, sizeof list, "eq_%d", i + 1);
    // Anything other than numEq, kListFailed included, makes the calibration invalid; the
    // remaining outputs are still read.
    valid = voq_config_read_eq_cells(dict, "calibration", list, c.outputs[i].eq, numEq, refused) == numEq &&
            valid;
  }
  return valid;
}

}  // namespace voq

namespace {

// The readers alone do not tell which values they replaced.
template <typename Record>
int readFile(Record* record, const char* path,
             bool (*read)(const base_ini_file*, Record&, int, voq::ReplacedKeys&, voq::RefusedKeys&),
             int format, const char* section) {
  // Unlike the loaders, this neither fills in defaults first nor normalises afterwards. Fields
  // that the format does not read keep what the caller put there, so the record must be
  // initialised before the call.
  if (!record) return VOQ_BAD_ARGUMENT;
  const base::IniFilePtr dict(voq_config_file_read(path));
  if (!dict) return VOQ_FAILED;
  voq::ReplacedKeys replaced;
  voq::RefusedKeys refused;
  if (read(dict.get(), *record, format, replaced, refused)) return VOQ_OK;
  // Names the refused keys while the parsed file is still alive; the record may already hold some
  // of the new values.
  voq::refuseSection(section, dict.get(), refused);
  return VOQ_FAILED;
}

}  // namespace

extern "C" {

// The format is fixed by the function, and the file's version section is not consulted. The caller
// has to choose the matching one, for example after voq_config_read_version.
int voq_config_read_control_v3(voq_control* c, const char* path) {
  return readFile(c, path, voq::readControl, 3, "control");
}
// readControl ignores its format, so the three control functions read alike.
int voq_config_read_control_v4(voq_control* c, const char* path) {
  return readFile(c, path, voq::readControl, 4, "control");
}
int voq_config_read_control_v5(voq_control* c, const char* path) {
  return readFile(c, path, voq::readControl, 5, "control");
}
int voq_config_read_setup_v3(voq_setup* s, const char* path) {
  return readFile(s, path, voq::readSetup, 3, "setup");
}
int voq_config_read_setup_v4(voq_setup* s, const char* path) {
  return readFile(s, path, voq::readSetup, 4, "setup");
}
int voq_config_read_setup_v5(voq_setup* s, const char* path) {
  return readFile(s, path, voq::readSetup, 5, "setup");
}
// Differs from the format 4 reader only in the analog filter, which is set to 0 without looking
// for its key.
int voq_config_read_inputs_v3(voq_inputs* in, const char* path) {
  return readFile(in, path, voq::readInputs, 3, "inputs");
}
int voq_config_read_inputs_v4(voq_inputs* in, const char* path) {
  return readFile(in, path, voq::readInputs, 4, "inputs");
}
int voq_config_read_inputs_v5(voq_inputs* in, const char* path) {
  return readFile(in, path, voq::readInputs, 5, "inputs");
}
// Formats 3 and 4 read presets alike; readPreset only sets format 5 apart.
int voq_config_read_presets_v3(voq_presets* p, const char* path) {
  return readFile(p, path, voq::readPresets, 3, "presets");
}
int voq_config_read_presets_v4(voq_presets* p, const char* path) {
  return readFile(p, path, voq::readPresets, 4, "presets");
}
int voq_config_read_presets_v5(voq_presets* p, const char* path) {
  return readFile(p, path, voq::readPresets, 5, "presets");
}
// Formats 3 and 4 are read alike here too, and leave eq_on_gain_dB and the four crossover switches
// untouched.
int voq_config_read_calibration_v3(voq_calibration* c, const char* path) {
  return readFile(c, path, voq::readCalibration, 3, "calibration");
}
int voq_config_read_calibration_v4(voq_calibration* c, const char* path) {
  return readFile(c, path, voq::readCalibration, 4, "calibration");
}
// Gives eq_on_gain_dB as the file has it; the 6 dB limit is applied by
// voq_config_file_load_calibration, not here.
int voq_config_read_calibration_v5(voq_calibration* c, const char* path) {
  return readFile(c, path, voq::readCalibration, 5, "calibration");
}

}  // extern "C"
