/*
 * Writes settings files as text, loads them with the voq_config readers and compares the return
 * codes, the records and the printed text with what is expected. A test usually takes a golden
 * defaults file or kFormat3, edits it with withKey() or withoutSection(), puts it into the scratch
 * folder and loads it for a model. Table-driven tests keep the edit, the loader and the expected
 * text in one row; their loaders fill record variables at file scope, which the row's check then
 * reads. Stderr capture has to be opened before a load and closed before the next capture, since
 * gtest keeps one stderr capture at a time.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "settings_file_fixture.h"
#include "testsupport/special_files.h"
#include "voq_file_messages.h"

namespace {

using namespace settings_file_test;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Heads the text of a section that loaded with replaced values, so it goes with VOQ_OK, while
// refusal() goes with VOQ_FAILED. Tests append named() lines to it in the order the keys have in
// the file. The runs of spaces count, because most tests compare the whole printed text.
std::string warning(const char* section) {
  return std::string("Warning:    Invalid settings found in the ") + section +
         " section.\n            Replaced by valid values.\n";
}

// A value named under its section's warning: the text the file holds, the
// key (and item of a list) and the value used, as Save writes it.
std::string named(const std::string& found, const std::string& where, const std::string& used) {
  // For one entry of a list, where also holds the item counted from 1: a third gain of 30 is
  // named("30", "gain_dB, item 3", "+20.00"). The used text must have the sign and the number of
  // decimals the key is saved with, so "+20" would not match.
  return "            The value \"" + found + "\" (" + where + ") is replaced by \"" + used + "\".\n";
}

// The refusal of a section that cannot be used, above the keys that
// stopped it.
std::string refusal(const char* section) {
  // Followed by one notValid() or missing() line per key that stopped the section. A refused
  // section lists these instead of named() lines, since no value is used in their place.
  return std::string("Error:      Invalid settings found in the ") + section +
         " section.\n            The section cannot be used.\n";
}

// A key that stopped its section, with the text the file holds.
std::string notValid(const std::string& found, const std::string& key) {
  // Takes the text first and the key second, in the order they are printed. A text over 40
  // characters has to be passed as the loader shortens it, with "..." at its end.
  return "            The value \"" + found + "\" (" + key + ") is not valid.\n";
}

// Expected for a key that is absent, and also for one that is present without a value, as
// AKeyWithoutValueIsMissing shows. A key followed by an equals sign and an empty text is reported
// through notValid() or named() instead.
std::string missing(const std::string& key) { return "            The setting " + key + " is missing.\n"; }

// The model is part of the file name, so it must be spelled as there: golden("VOQ16A") reads
// defaults_VOQ16A.voq. The text comes back as a copy, which the callers edit freely without
// touching the golden file.
std::string golden(const char* model) {
  return testsupport::readFile(std::string(VOQ_SOURCE_DIR) + "/device/tests/golden/defaults_" + model +
                               ".voq");
}

// The text with the value of a key line replaced (or the line removed when
// value is null); the key must be there.
std::string withKey(const std::string& text, const std::string& key, const char* value) {
  // The key must start a line and be followed by nothing but spaces up to the equals sign, so
  // "sub" does not hit "sub_map". The line break before the key is captured as $1 because the
  // match consumes it and the replacement has to put it back. Key goes into the pattern unescaped,
  // so it must hold no regex signs; the keys used here are letters, digits and underscores.
  const std::regex line("(^|\n)" + key + " *=[^\n]*\n");
  // Without this check a mistyped key would leave the text as it was, and the case would test the
  // plain defaults file without saying so.
  EXPECT_TRUE(std::regex_search(text, line)) << key;
  // A null value leaves just $1, which removes the line; an empty value writes the key with
  // nothing after the equals sign, which the loaders treat differently. The value is part of a
  // format string, so it must hold no dollar sign. Just the first matching line changes.
  return std::regex_replace(text, line, value ? "$1" + key + " = " + value + "\n" : std::string("$1"),
                            std::regex_constants::format_first_only);
}

// The text without one section (its header and key lines).
std::string withoutSection(const std::string& text, const std::string& section) {
  // The block runs from the header to the first empty line, so it relies on sections being parted
  // by empty lines and on a line break before the header. One line break is put back to keep the
  // neighbours apart. A section that is not found leaves the text unchanged, and no check reports
  // it.
  const std::regex block("\n\\[" + section + "\\]\n([^\n]+\n)*");
  return std::regex_replace(text, block, "\n");
}

// Works in double and narrows once at the end, so the result is the same float as the one read
// from the two-decimal text: 23/26 is 0.8846, times 100 rounds to 88, and 88/100 narrows to 0.88f.
// Rounding in float on the way could end one bit off and fail the byte comparison.
float twoDecimals(float value) {
  return static_cast<float>(std::round(static_cast<double>(value) * 100.0) / 100.0);
}

// ---- Write, load back: the same records, and no warning.

// A record of every section far from the defaults, with values the file
// holds exactly, normalised for the model.
Settings busy(int model) {
  // Starting from the defaults fills what is not set below, such as the number of output channels,
  // which the calibration loop further down uses as its bound.
  Settings s = Settings::defaults(model);
  // Input numbers count from 0 in the record and from 1 in the file: kFormat3's "input = 2" is
  // expected as 1, so this 3 stands for the fourth input.
  s.control = voq_control{3, -23.5f, 1};

  voq_setup& u = s.setup;
  u.display_brightness = 0.25f;
  u.display_sleep = u.display_osd = u.lock_settings = 1;
  u.output_digital = u.volume_off = u.save_off = 1;
  u.standby_led = 0.125f;
  u.remote_pairing = 1;
  u.remote_id = 200;
  voq_speaker_format& f = u.speaker_format;
  // The maps name outputs by bit, so they have to fit the outputs of the model, which is why the
  // format differs by model. VOQ02A takes the default branch and keeps the format its defaults
  // gave.
  switch (model) {
    case VOQ_MODEL_VOQ04A:
      f = voq_speaker_format{2, 1, 0, 0, 0, 0, 0, 0, 0};
      break;
    case VOQ_MODEL_VOQ08A:
      f = voq_speaker_format{11, 1, 0, 0x0061, 0, 0, 0, 0, 0};
      break;
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      f = voq_speaker_format{42, 1, 1, 0x0301, 0x0402, 0, 0, 0, 0x0800};
      break;
    default:
      break;
  }
  // Normalises the format in place, with the same record as source and target. The loaders
  // normalise what they read, so a format saved in another form would come back changed and the
  // comparison would fail for a reason that has nothing to do with the file.
  voq_speaker_format_validate(&f, &f, model);
  u.line_level = 0;
  u.clarity_tuning = 1;
  const float early[VOQ_CLARITY_BANDS] = {10, 55, 100, 35};
  const float reverbGain[VOQ_CLARITY_BANDS] = {-0.5f, -12.3f, -20, 0};
  const float reverbTime[VOQ_CLARITY_BANDS] = {100, 2000, 650, 1250};
  const int32_t mutes[VOQ_ROOMS] = {1, 0, 1, 0};
  const float roomGains[VOQ_ROOMS] = {-3.5f, 0, -40, -12.5f};
  // Covers the ends of what a name field takes: punctuation, an empty name, and 14 characters, the
  // length at which longer names are cut.
  const char* rooms[VOQ_ROOMS] = {"LIVING ROOM", "A!&*+-./:?|", "", "ABCDEFGHIJKLMN"};
  // One index runs over the clarity bands and the rooms together. That needs VOQ_ROOMS to be no
  // smaller than VOQ_CLARITY_BANDS; with more rooms than bands, the remaining rooms would keep
  // their defaults.
  for (int i = 0; i < VOQ_CLARITY_BANDS; ++i) {
    u.clarity_er_ms[i] = early[i];
    u.clarity_r_gain_dB[i] = reverbGain[i];
    u.clarity_rt60_ms[i] = reverbTime[i];
    u.room_mute[i] = mutes[i];
    u.room_gain_dB[i] = roomGains[i];
    // setName() clears the field first. A plain string copy would leave the tail of the longer
    // default name behind the terminator, and the records are compared byte for byte.
    setName(u.room_name[i], rooms[i]);
  }

  voq_inputs& in = s.inputs;
  // Five entries are set; the ones after them keep their defaults. They take part in the
  // comparison too, because the whole inputs record is compared and not just the entries in use.
  in.num_inputs = 5;
  in.phono_type = 3;
  in.analog_filter = 1;
  in.usb_audio_class = 1;
  setName(in.dlna_name, "MY BOX 1");
  const int physical[] = {0, 12, 19, 7, 3};
  const int hide[] = {0, 1, 0, 0, 1};
  const int preset[] = {0, 9, 3, 1, 0};
  const float gain[] = {-10, 7.5f, 20, 0.5f, -0.5f};
  const float delay[] = {0, 250, 12, 1, 99};
  const int hdmi[] = {0, 4, 1, 2, 3};
  // The five arrays above run in step with this loop, so num_inputs, the bound and the array
  // lengths have to change together.
  for (int i = 0; i < 5; ++i) {
    voq_input& e = in.inputs[i];
    setName(e.name, ("SOURCE " + std::to_string(i + 1)).c_str());
    e.physical = physical[i];
    e.hide = hide[i];
    e.preset = preset[i];
    e.gain_dB = gain[i];
    e.delay_ms = delay[i];
    e.hdmi_show = hdmi[i];
  }

  s.presets.num_presets = 6;
  // The sliders are saved with two decimals, so these values are chosen to survive that. The
  // defaults, in steps of 1/26, do not, and have a test of their own.
  const float centers[] = {0.0f, 0.12f, 0.24f, 0.36f, 0.48f, 0.6f};
  // The switches follow different patterns over the six presets, so a value read into the wrong
  // preset or the wrong switch shows up. For i = 3, bmgt is 1, eq is 0, trim is 1 (3 / 3) and hide
  // is 0.
  for (int i = 0; i < 6; ++i) {
    voq_preset& p = s.presets.presets[i];
    setName(p.name, ("MY PRESET " + std::to_string(i + 1)).c_str());
    p.bmgt = i % 2;
    p.eq = (i + 1) % 2;
    p.trim = i / 3;
    p.immersive_audio = i == 2;
    p.tone_control = 1;
    p.hide = i == 5;
    p.center = centers[i];
    p.depth_3d = 0.88f;
    p.immersion_gain = 0.04f;
    p.clarity = 1.0f;
    p.dynamic_range = 0.5f;
    // The first preset gets 0 and the others 36, 52, 68, 84 and 100 Hz, so both the zero and
    // ordinary frequencies pass through the file.
    p.lowcut_Hz = i == 0 ? 0.0f : 20.0f + 16.0f * static_cast<float>(i);
    p.center_dB = -9.75f;
    p.broadcast = 1;
    p.wide_stereo = i % 2;
    p.gain_dB = 2.25f;
    p.bass_gain_dB = -12.0f;
    p.bass_freq_Hz = 40.0f + static_cast<float>(i);
    p.treble_gain_dB = 11.5f;
    p.treble_freq_Hz = 12500.0f;
    p.orientation = i % 5;
  }

  voq_calibration& c = s.calibration;
  c.limiter = 1;
  c.eq_on_gain_dB = -2.5f;
  // Outputs past the model's own number are left at their defaults, as the file is written for
  // num_channels outputs.
  for (uint32_t i = 0; i < c.num_channels; ++i) {
    voq_output& o = c.outputs[i];
    const float n = static_cast<float>(i);
    // The first output takes -20.1 dB, the value the file writes as off. The others climb in steps
    // of 1.25 dB, from -5 dB on the second output to +12.5 dB on a sixteenth, and two decimals
    // hold them exactly.
    o.gain_dB = i == 0 ? -20.1f : (n - 5.0f) * 1.25f;
    o.delay_ms = n * 2.5f - 20.0f;
    o.polarity = static_cast<int32_t>(i % 2);
    o.spk_size = i == VOQ_MAX_OUTPUTS - 1 ? 0 : static_cast<int32_t>(i % 3);
    // Every cell differs from its neighbours and from the same cell of other outputs, so a shifted
    // or swapped list cannot pass. Cell 3 of output 2, both counted from 0, gets 20 + 300 + 2 =
    // 322 Hz, a Q of 1.0 and (3 - 5) * 1.5 = -3 dB.
    for (int k = 0; k < VOQ_MAX_EQ_CELLS; ++k) {
      voq_eq_cell& cell = o.eq[k];
      cell.type = static_cast<int32_t>(i * 3 + static_cast<uint32_t>(k)) % VOQ_EQ_TYPES;
      cell.freq_Hz = 20.0f + 100.0f * static_cast<float>(k) + n;
      cell.Q = 0.25f * static_cast<float>(k + 1);
      cell.gain_dB = (static_cast<float>(k) - 5.0f) * 1.5f;
    }
  }
  c.xover[0] = voq_xover{3, 90.0f, 1, 0, 1, 0};
  c.xover[1] = voq_xover{5, 250.0f, 0, 1, 0, 1};
  c.subsonic_freq_Hz = 35.0f;
  c.sub_overhead_dB = -4.5f;
  // A plain value for this key, unlike for volume_dB, where -96 stands for a missing key and gets
  // the control section refused.
  c.lfe_gain_dB = -96.0f;
  c.bass_trim_dB = 2.5f;
  return s;
}

// Loads every section for the model; stderr must stay empty.
Settings loadAll(const std::string& path, int model, std::string* messages) {
  // The record starts zeroed, padding included, so what the loaders do not write stays equal to
  // the zeroed padding of the expected record.
  Settings s;
  // One capture spans the five loads, so the messages come in the order of the calls. The checks
  // are EXPECT and not ASSERT: a failed load must neither leave the capture open nor return
  // without a record. The caller compares the messages, as some files are meant to give a warning.
  CaptureStderr();
  EXPECT_EQ(voq_config_load_control(&s.control, path.c_str()), VOQ_OK);
  EXPECT_EQ(voq_config_load_setup(&s.setup, path.c_str(), model), VOQ_OK);
  EXPECT_EQ(voq_config_load_inputs(&s.inputs, path.c_str(), model), VOQ_OK);
  EXPECT_EQ(voq_config_load_presets(&s.presets, path.c_str()), VOQ_OK);
  EXPECT_EQ(voq_config_load_calibration(&s.calibration, path.c_str(), model), VOQ_OK);
  *messages = GetCapturedStderr();
  return s;
}

// Compares record by record so that a failure names the section. The bytes after a name's end and
// the padding count as well, so an expected record has to be built from a zeroed Settings and its
// names set with their tails cleared.
void expectSame(const Settings& loaded, const Settings& expected) {
  EXPECT_TRUE(sameBytes(loaded.control, expected.control));
  EXPECT_TRUE(sameBytes(loaded.setup, expected.setup));
  EXPECT_TRUE(sameBytes(loaded.inputs, expected.inputs));
  EXPECT_TRUE(sameBytes(loaded.presets, expected.presets));
  EXPECT_TRUE(sameBytes(loaded.calibration, expected.calibration));
}

// Joins the scratch folder of the fixture with the model as parameter, so a TEST_P body runs once
// per entry of kModels, with a new folder each time.
class SettingsFileRoundTrip : public SettingsFileTest, public testing::WithParamInterface<Model> {};

TEST_P(SettingsFileRoundTrip, BusyRecordsComeBackUnchanged) {
  const int model = GetParam().code;
  const Settings written = busy(model);
  // The validators write their result into check and leave written alone. A return of 0 means
  // nothing had to be changed. This proves first that the busy record is already normal; otherwise
  // a difference after loading could come from the normalisation and not from the file.
  Settings check = written;
  ASSERT_EQ(voq_setup_validate(&check.setup, &written.setup, model), 0);
  ASSERT_EQ(voq_inputs_validate(&check.inputs, &written.inputs, VOQ_MAX_PRESETS), 0);
  ASSERT_EQ(voq_presets_validate(&check.presets, &written.presets), 0);
  ASSERT_EQ(voq_calibration_validate(&check.calibration, &written.calibration), 0);

  const std::string path = scratch_.path("busy.voq");
  ASSERT_EQ(written.save(path, model), VOQ_OK);
  std::string messages;
  // loadAll() fills messages before expectSame() runs, so the check on the next line sees the text
  // of this load.
  expectSame(loadAll(path, model, &messages), written);
  EXPECT_EQ(messages, "");
}

// The defaults come back as written: the slider steps of 1/26 rounded to
// two decimals (23/26 as 0.88). The one default name outside the name
// alphabet, the network name "Zumatic", comes back as the box accepts it.
TEST_P(SettingsFileRoundTrip, DefaultsComeBackAtTheirWrittenPrecision) {
  const Model model = GetParam();
  // Expected is rounded while the file is saved from fresh, unrounded defaults below, so the loss
  // of precision happens in the file and not in the test's own data.
  Settings expected = Settings::defaults(model.code);
  // Goes over the whole array and not just num_presets entries, because the whole presets record
  // is compared.
  for (voq_preset& p : expected.presets.presets)
    for (float* slider : {&p.center, &p.depth_3d, &p.immersion_gain, &p.clarity, &p.dynamic_range})
      *slider = twoDecimals(*slider);
  // Pins the rounding to a known number, so that a mistake in twoDecimals() cannot hide behind an
  // equal mistake in the file.
  EXPECT_EQ(expected.presets.presets[0].center, 0.88f);
  const bool renamed = model.code == VOQ_MODEL_ZUMATIC;
  // Lower-case letters are not in the name alphabet, so the loader gives "ZUMATIC" back and warns
  // about it. The other models are expected to load their defaults without a word.
  if (renamed) setName(expected.inputs.dlna_name, "ZUMATIC");

  const std::string path = scratch_.path("defaults.voq");
  ASSERT_EQ(Settings::defaults(model.code).save(path, model.code), VOQ_OK);
  std::string messages;
  expectSame(loadAll(path, model.code, &messages), expected);
  EXPECT_EQ(messages, renamed ? warning("inputs") + named("Zumatic", "dlna_name", "ZUMATIC") : "");
}

// The generator gives tests readable names, which gtest limits to letters, digits and underscores.
// The names in kModels have to stay within that and differ from each other.
INSTANTIATE_TEST_SUITE_P(Models, SettingsFileRoundTrip, testing::ValuesIn(kModels), modelName);

// ---- Hand-made files of the older formats.

const char* const kFormat3 = R"(
[version]
model = VOQ04A
file_format = 3

[control]
input = 2
volume_dB = -30.5
mute = ON

[setup]
display_brightness = 0.75
display_sleep = ON
display_osd = ON
lock_settings = ON
standby_led = 0.25
remote_pairing = OFF
remote_id = 12
speaker_fmt = 3
fl_map = 0x0001
fr_map = 0x0002
sub_map = 0x0008
line_level = HIGH
clarity_tuning = ON

[inputs]
num_inputs = 2
phono_type = MOVING COIL
analog_filter = RIAA
usb_audio_class = 2
dlna_name = Den
input_1_name = TV
input_1_physical = HDMI 2 - 2 Channel (Stereo)
input_1_hide = OFF
input_1_preset = PRESET 2
input_1_gain_dB = -2.5
input_1_delay_ms = 40
input_1_hdmi_show = HDMI 1
input_2_name = Phono
input_2_physical = PHONO
input_2_hide = ON
input_2_preset = PRESET 1
input_2_gain_dB = 6
input_2_delay_ms = 0
input_2_hdmi_show = OFF

[presets]
num_presets = 2
preset_1_name = FILM
preset_1_hide = OFF
preset_1_bmgt = ON
preset_1_eq = ON
preset_1_trim = OFF
preset_1_immersive_audio = ON
preset_1_tone_control = ON
preset_1_center = 0.5
preset_1_depth_3d = 0.1
preset_1_bass_gain_dB = 3
preset_1_treble_gain_dB = -2
preset_1_bass_freq_Hz = 120
preset_1_treble_freq_Hz = 6000
preset_2_name = MUSIC
preset_2_hide = ON
preset_2_bmgt = OFF
preset_2_eq = OFF
preset_2_trim = ON
preset_2_immersive_audio = OFF
preset_2_tone_control = OFF
preset_2_center = 0
preset_2_bass_gain_dB = 0
preset_2_treble_gain_dB = 0
preset_2_bass_freq_Hz = 100
preset_2_treble_freq_Hz = 8000

[calibration]
num_channels = 4
num_eq = 2
limiter = SUB ONLY
eq_on_gain_dB = -3.0
gain_dB = -120 -1.5 0 2
delay_ms = 0 1.25 0 3
polarity = NORMAL INVERTED NORMAL NORMAL
spk_size = SMALL 1 SMALL 1 SMALL 2 LARGE
xover_1_order = ORDER 4
xover_1_cutoff_Hz = 90
xover_1_lp_inv = ON
xover_2_order = ORDER 2 ALT
xover_2_cutoff_Hz = 110
subsonic_freq_Hz = 25
sub_overhead_dB = 0
lfe_gain_dB = -5
bass_trim_dB = 1.5
eq_1_type = BELL HIGH PASS
eq_1_freq_Hz = 100 40
eq_1_Q = 2 0.7
eq_1_gain_dB = -3 0
eq_2_type = OFF OFF
eq_2_freq_Hz = 150 150
eq_2_Q = 1 1
eq_2_gain_dB = 0 0
eq_3_type = OFF OFF
eq_3_freq_Hz = 150 150
eq_3_Q = 1 1
eq_3_gain_dB = 0 0
eq_4_type = LOW SHELVINGHIGH SHELVING
eq_4_freq_Hz = 80 9000
eq_4_Q = 0.7 0.7
eq_4_gain_dB = 4 -2
)";

// What the loaders make of kFormat3 for the VOQ04A it names, worked out by
// hand from the model's defaults.
Settings format3Expected() {
  // Keys that format 3 does not take over are simply not set below, so the model's default is what
  // has to come back for them, even where kFormat3 holds a value.
  Settings s = Settings::defaults(VOQ_MODEL_VOQ04A);
  s.control = voq_control{1, -30.5f, 1};

  voq_setup& u = s.setup;
  u.display_brightness = 0.75f;
  // The text also says "lock_settings = ON", but format 3 does not take it over;
  // Format4ReadsItsOwnKeys sets the field for format 4. The same holds for analog_filter in the
  // inputs section.
  u.display_sleep = u.display_osd = 1;
  u.standby_led = 0.25f;
  u.remote_id = 12;
  // "3" with a sub map: the sub is on; FC, never read, gets its own output.
  u.speaker_format = voq_speaker_format{2, 1, 0, 0x0001, 0x0002, 0x0004, 0, 0, 0x0008};
  u.line_level = 1;

  voq_inputs& in = s.inputs;
  in.num_inputs = 2;
  in.phono_type = 0;
  in.usb_audio_class = 1;
  setName(in.dlna_name, "DEN");
  // The members are set by position, and the delay stands before the gain, while the file has the
  // gain first. Presets count from 0 here, so "PRESET 2" is 1, while for HDMI 0 is OFF and "HDMI
  // 1" is 1. Initialising the name from a literal clears the rest of the field, which the byte
  // comparison needs.
  in.inputs[0] = voq_input{"TV", 12, 0, 1, 40.0f, -2.5f, 1};
  in.inputs[1] = voq_input{"PHONO", 1, 1, 0, 0.0f, 6.0f, 0};

  s.presets.num_presets = 2;
  voq_preset& film = s.presets.presets[0];
  setName(film.name, "FILM");
  // Only values that the text gives and format 3 reads are set. preset_1_depth_3d is in the text
  // but has no line here, so the default of the record is expected.
  film.bmgt = film.eq = film.immersive_audio = film.tone_control = 1;
  film.center = 0.5f;
  film.bass_gain_dB = 3.0f;
  film.treble_gain_dB = -2.0f;
  film.bass_freq_Hz = 120.0f;
  film.treble_freq_Hz = 6000.0f;
  voq_preset& music = s.presets.presets[1];
  setName(music.name, "MUSIC");
  music.hide = music.trim = 1;
  music.bmgt = music.eq = music.immersive_audio = 0;
  music.center = 0.0f;

  voq_calibration& c = s.calibration;
  c.limiter = 1;
  c.eq_on_gain_dB = 1.5f;  // formats 3 and 4 leave it as the caller had it
  // The first gain is -120 in the file and is raised to -20.1, the lowest gain a record holds. The
  // other three pass unchanged.
  const float gains[] = {-20.1f, -1.5f, 0, 2};
  const float delays[] = {0, 1.25f, 0, 3};
  const int polarities[] = {0, 1, 0, 0};
  // The file's words "SMALL 1", "SMALL 2" and "LARGE" stand for 1, 2 and 0.
  const int sizes[] = {1, 1, 2, 0};
  for (int i = 0; i < 4; ++i) {
    c.outputs[i].gain_dB = gains[i];
    c.outputs[i].delay_ms = delays[i];
    c.outputs[i].polarity = polarities[i];
    c.outputs[i].spk_size = sizes[i];
  }
  // The gain stands before the Q in the record and after it in the file: eq_1 holds 100 Hz, Q 2
  // and -3 dB and becomes {1, 100, -3, 2}. BELL is type 1 and HIGH PASS type 5.
  c.outputs[0].eq[0] = voq_eq_cell{1, 100.0f, -3.0f, 2.0f};
  c.outputs[0].eq[1] = voq_eq_cell{5, 40.0f, 0.0f, 0.7f};
  // eq_4 in the file is outputs[3] here. Its types are written "LOW SHELVINGHIGH SHELVING" with no
  // space between them, and still have to be told apart as types 2 and 3.
  c.outputs[3].eq[0] = voq_eq_cell{2, 80.0f, 4.0f, 0.7f};
  c.outputs[3].eq[1] = voq_eq_cell{3, 9000.0f, -2.0f, 0.7f};
  // "ORDER 4" is 3 and "ORDER 2 ALT" is 4. The last four fields stay 0 although the text sets
  // xover_1_lp_inv to ON: format 3 does not take that key over.
  c.xover[0] = voq_xover{3, 90.0f, 0, 0, 0, 0};
  c.xover[1] = voq_xover{4, 110.0f, 0, 0, 0, 0};
  c.subsonic_freq_Hz = 25.0f;
  c.lfe_gain_dB = -5.0f;
  c.bass_trim_dB = 1.5f;
  return s;
}

TEST_F(SettingsFileTest, Format3LoadsWithItsNormalisation) {
  const std::string path = file("old.voq", kFormat3);
  int format = 0, model = 0;
  // Format and model come from the version section alone, before a record is loaded, so a caller
  // can learn the model it has to pass to the other readers.
  ASSERT_EQ(voq_config_read_version(&format, &model, path.c_str()), VOQ_OK);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(model, VOQ_MODEL_VOQ04A);

  Settings loaded;
  // This field is input as well as output: formats 3 and 4 leave it alone, even though kFormat3
  // says -3.0. Starting from 1.5 shows that neither the file's value nor a default got in, and it
  // matches what format3Expected() holds.
  loaded.calibration.eq_on_gain_dB = 1.5f;
  // Each section gets a capture of its own, so that its warning is checked by itself and cannot be
  // taken for that of another section.
  CaptureStderr();
  EXPECT_EQ(voq_config_load_control(&loaded.control, path.c_str()), VOQ_OK);
  EXPECT_EQ(GetCapturedStderr(), "");
  CaptureStderr();
  EXPECT_EQ(voq_config_load_setup(&loaded.setup, path.c_str(), VOQ_MODEL_VOQ04A), VOQ_OK);
  // The centre map the format needs, which the file does not hold.
  EXPECT_EQ(GetCapturedStderr(), warning("setup"));
  CaptureStderr();
  EXPECT_EQ(voq_config_load_inputs(&loaded.inputs, path.c_str(), VOQ_MODEL_VOQ04A), VOQ_OK);
  EXPECT_EQ(GetCapturedStderr(),
            warning("inputs") + named("Den", "dlna_name", "DEN") + named("Phono", "input_2_name", "PHONO"));
  CaptureStderr();
  EXPECT_EQ(voq_config_load_presets(&loaded.presets, path.c_str()), VOQ_OK);
  EXPECT_EQ(GetCapturedStderr(), "");
  CaptureStderr();
  EXPECT_EQ(voq_config_load_calibration(&loaded.calibration, path.c_str(), VOQ_MODEL_VOQ04A), VOQ_OK);
  // -120 dB raised to -20.1 dB, both written as the off value.
  EXPECT_EQ(GetCapturedStderr(), warning("calibration"));
  expectSame(loaded, format3Expected());
}

TEST_F(SettingsFileTest, Format4ReadsItsOwnKeys) {
  // Turns the format 3 text into format 4 by changing its number and adding the keys that format 4
  // reads itself: the sub switch and the maps that format 3 had to make up.
  std::string text = std::regex_replace(kFormat3, std::regex("file_format = 3"), "file_format = 4");
  text = std::regex_replace(text, std::regex("remote_id = 12\n"),
                            "remote_id = 12\nsub = ON\nfc_map = 0x0000\nrl_map = 0x0000\nrr_map = 0x0000\n");
  const std::string path = file("old.voq", text);
  Settings expected = format3Expected();
  // The two values that format 3 ignored and format 4 reads. Everything else of these three
  // sections has to come out as for format 3, also the FC map, for which the added key gives
  // 0x0000.
  expected.setup.lock_settings = 1;
  expected.inputs.analog_filter = 1;

  Settings loaded;
  loaded.calibration.eq_on_gain_dB = 1.5f;
  std::string messages;
  CaptureStderr();
  EXPECT_EQ(voq_config_load_setup(&loaded.setup, path.c_str(), VOQ_MODEL_VOQ04A), VOQ_OK);
  EXPECT_EQ(voq_config_load_inputs(&loaded.inputs, path.c_str(), VOQ_MODEL_VOQ04A), VOQ_OK);
  EXPECT_EQ(voq_config_load_calibration(&loaded.calibration, path.c_str(), VOQ_MODEL_VOQ04A), VOQ_OK);
  // Closes the capture and drops the text; this test is about the records, not about the warnings.
  GetCapturedStderr();
  EXPECT_TRUE(sameBytes(loaded.setup, expected.setup));
  EXPECT_TRUE(sameBytes(loaded.inputs, expected.inputs));
  EXPECT_TRUE(sameBytes(loaded.calibration, expected.calibration));

  // Format 4 knows two phono words; format 5 all four.
  const std::string line = withKey(text, "phono_type", "LINE");
  voq_inputs inputs{};
  EXPECT_EQ(voq_config_load_inputs(&inputs, file("line4.voq", line).c_str(), VOQ_MODEL_VOQ04A), VOQ_FAILED);
  CaptureStderr();
  // The same text with another format number, so the different result comes from the format's word
  // list alone. LINE is then read as phono type 3.
  const std::string line5 = std::regex_replace(line, std::regex("file_format = 4"), "file_format = 5");
  EXPECT_EQ(voq_config_load_inputs(&inputs, file("line5.voq", line5).c_str(), VOQ_MODEL_VOQ04A), VOQ_OK);
  GetCapturedStderr();
  EXPECT_EQ(inputs.phono_type, 3);
}

// ---- Single keys changed in a written file.

struct KeyCase {
  // One row of SingleKeysLoadAsTheirSectionsAllow: the edits to a golden file, the loader to run,
  // its result and the complete printed text. A row expected to fail has a null check, because a
  // refused section leaves no record to look at.
  const char* label;
  const char* model;                                      // golden file the case starts from
  std::vector<std::pair<const char*, const char*>> keys;  // key, value (null: removed)
  std::function<int(const char* path)> load;
  int result;
  std::function<void()> check;  // run after a successful load
  std::string messages;         // what is printed
};

// Filled by the load functions below and read by the checks in the tables. They are not reset
// between rows, so a field that a loader leaves as the caller had it still shows an earlier load;
// a check should look at fields the loader writes. Some tests declare locals with the same names,
// which hide these.
voq_control control;
voq_setup setup;
voq_inputs inputs;
voq_presets presets;
voq_calibration calibration;

int loadControl(const char* path) { return voq_config_load_control(&control, path); }
// Returns a loader bound to a model, so that setup and calibration rows fit the one-argument form
// of the table. The model is captured by value, because the parameter is gone by the time a row
// runs.
std::function<int(const char*)> loadSetup(int model) {
  return [model](const char* path) { return voq_config_load_setup(&setup, path, model); };
}
// Always loads for VOQ16A, so the rows using it have to start from that golden file to avoid
// mixing models.
int loadInputs(const char* path) { return voq_config_load_inputs(&inputs, path, VOQ_MODEL_VOQ16A); }
int loadPresets(const char* path) { return voq_config_load_presets(&presets, path); }
std::function<int(const char*)> loadCalibration(int model) {
  return [model](const char* path) { return voq_config_load_calibration(&calibration, path, model); };
}

// Shows which faults stop a section and which are replaced. An input of 0 is refused, while 17 is
// replaced by 5, so control.input is 4 counted from 0. Lists longer or shorter than the outputs or
// cells they belong to are refused, with clarity_er_ms as an exception that falls back to its
// defaults. Counts of inputs or presets above what the record holds are cut to its size, with a
// warning. An empty message means that nothing may be printed.
const KeyCase kKeyCases[] = {
    {"a lower-case model name", "VOQ16A", {{"model", "voq16a"}}, loadControl, VOQ_OK, [] {}, ""},
    {"a lower-case switch word",
     "VOQ16A",
     {{"mute", "on"}},
     loadControl,
     VOQ_FAILED,
     nullptr,
     refusal("control") + notValid("on", "mute")},
    {"input 0",
     "VOQ16A",
     {{"input", "0"}},
     loadControl,
     VOQ_FAILED,
     nullptr,
     refusal("control") + notValid("0", "input")},
    {"input 17",
     "VOQ16A",
     {{"input", "17"}},
     loadControl,
     VOQ_OK,
     [] { EXPECT_EQ(control.input, 4u); },
     warning("control") + named("17", "input", "5")},
    {"input with a leading zero: base 10",
     "VOQ16A",
     {{"input", "010"}},
     loadControl,
     VOQ_OK,
     [] { EXPECT_EQ(control.input, 9u); },
     ""},
    {"masks as written and in base 10",
     "VOQ16A",
     {{"fl_map", "1"}, {"fr_map", "0X0002"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] {
       // A mask is read in base 10 without a prefix and in base 16 after 0x or 0X, so "1" and
       // "0X0002" give the bits of outputs 1 and 2.
       EXPECT_EQ(setup.speaker_format.fl_map, 0x0001u);
       EXPECT_EQ(setup.speaker_format.fr_map, 0x0002u);
     },
     ""},
    {"volume missing",
     "VOQ16A",
     {{"volume_dB", nullptr}},
     loadControl,
     VOQ_FAILED,
     nullptr,
     refusal("control") + missing("volume_dB")},
    // The volume's sentinel for a missing key.
    {"volume -96",
     "VOQ16A",
     {{"volume_dB", "-96"}},
     loadControl,
     VOQ_FAILED,
     nullptr,
     refusal("control") + notValid("-96", "volume_dB")},
    {"an unknown format", "VOQ16A", {{"file_format", "6"}}, loadControl, VOQ_FAILED, nullptr, ""},
    {"an unknown model", "VOQ16A", {{"model", "VOQ32A"}}, loadControl, VOQ_FAILED, nullptr, ""},
    {"the first crossover OFF",
     "VOQ02A",
     {{"xover_1_order", "OFF"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("OFF", "xover_1_order")},
    {"polarity words without a space",
     "VOQ02A",
     {{"polarity", "NORMALINVERTED"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_OK,
     [] {
       // The words are matched one after the other, so the list needs no space between them. Both
       // outputs have to get their own word.
       EXPECT_EQ(calibration.outputs[0].polarity, 0);
       EXPECT_EQ(calibration.outputs[1].polarity, 1);
     },
     ""},
    {"a size list that stops after one word",
     "VOQ02A",
     {{"spk_size", "SMALL 12"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("SMALL 12", "spk_size")},
    {"more gains than outputs",
     "VOQ02A",
     {{"gain_dB", "0 0 0"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("0 0 0", "gain_dB")},
    {"more polarity words than outputs",
     "VOQ02A",
     {{"polarity", "NORMAL NORMAL NORMAL"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("NORMAL NORMAL NORMAL", "polarity")},
    // A long text is cut to 40 characters.
    {"more equaliser types than cells",
     "VOQ02A",
     {{"eq_2_type", "OFF OFF OFF OFF OFF OFF OFF OFF OFF OFF OFF"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("OFF OFF OFF OFF OFF OFF OFF OFF OFF OFF ...", "eq_2_type")},
    {"fewer frequencies than types",
     "VOQ02A",
     {{"eq_1_freq_Hz", "150 150 150 150 150 150 150 150 150"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("150 150 150 150 150 150 150 150 150", "eq_1_freq_Hz")},
    {"the off gain of format 5",
     "VOQ02A",
     {{"gain_dB", "-120.00  +0.00"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_OK,
     [] { EXPECT_EQ(calibration.outputs[0].gain_dB, -20.1f); },
     ""},
    {"four equaliser cells",
     "VOQ02A",
     {{"num_eq", "4"},
      {"eq_1_type", "BELL BELL BELL BELL"},
      {"eq_1_freq_Hz", "1000 2000 3000 4000"},
      {"eq_1_Q", "2 2 2 2"},
      {"eq_1_gain_dB", "-1 -2 -3 -4"},
      {"eq_2_type", "OFF OFF OFF OFF"},
      {"eq_2_freq_Hz", "150 150 150 150"},
      {"eq_2_Q", "1 1 1 1"},
      {"eq_2_gain_dB", "0 0 0 0"}},
     loadCalibration(VOQ_MODEL_VOQ02A),
     VOQ_OK,
     [] {
       // The file holds four cells per output but the record reports ten: the loader fills up the
       // missing cells and raises the count to match.
       EXPECT_EQ(calibration.num_eq, 10u);
       EXPECT_EQ(calibration.outputs[0].eq[3].freq_Hz, 4000.0f);
       EXPECT_EQ(calibration.outputs[0].eq[3].gain_dB, -4.0f);
       // The added cells are switched off and have neutral values, 150 Hz, 0 dB and a Q of 1, so
       // they do not change the sound and come out the same on each load.
       for (int k = 4; k < VOQ_MAX_EQ_CELLS; ++k) {
         const voq_eq_cell& cell = calibration.outputs[0].eq[k];
         EXPECT_EQ(cell.type, 0);
         EXPECT_EQ(cell.freq_Hz, 150.0f);
         EXPECT_EQ(cell.gain_dB, 0.0f);
         EXPECT_EQ(cell.Q, 1.0f);
       }
     },
     ""},
    {"a preset mode of 7",
     "VOQ16A",
     {{"preset_1_mode", "7"}},
     loadPresets,
     VOQ_OK,
     [] { EXPECT_EQ(presets.presets[0].orientation, 7); },
     ""},
    {"an orientation of 7 without mode",
     "VOQ16A",
     {{"preset_1_mode", nullptr}, {"preset_1_orientation", "7"}},
     loadPresets,
     VOQ_OK,
     [] { EXPECT_EQ(presets.presets[0].orientation, 0); },
     ""},
    {"an orientation of 3 without mode",
     "VOQ16A",
     {{"preset_1_mode", nullptr}, {"preset_1_orientation", "3"}},
     loadPresets,
     VOQ_OK,
     [] { EXPECT_EQ(presets.presets[0].orientation, 3); },
     ""},
    // The remote identifier is a byte: numbers outside 0..255 are replaced
    // before they are stored, never wrapped (999 would be 231).
    {"a remote identifier of 255",
     "VOQ16A",
     {{"remote_id", "255"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.remote_id, 255); },
     ""},
    {"a remote identifier of 256",
     "VOQ16A",
     {{"remote_id", "256"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.remote_id, 255); },
     warning("setup") + named("256", "remote_id", "255")},
    {"a remote identifier of 999",
     "VOQ16A",
     {{"remote_id", "999"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.remote_id, 255); },
     warning("setup") + named("999", "remote_id", "255")},
    {"a remote identifier of 2^32 + 7",
     "VOQ16A",
     {{"remote_id", "4294967303"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.remote_id, 255); },
     warning("setup") + named("4294967303", "remote_id", "255")},
    {"a remote identifier of -1",
     "VOQ16A",
     {{"remote_id", "-1"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.remote_id, 0); },
     warning("setup") + named("-1", "remote_id", "0")},
    {"no remote identifier",
     "VOQ16A",
     {{"remote_id", nullptr}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.remote_id, 0); },
     warning("setup")},
    {"three early-reflection times",
     "VOQ16A",
     {{"clarity_er_ms", "10 20 30"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] {
       // Three numbers for four bands replace the whole list and not just the missing fourth: the
       // first band is 60, the default, and not the 10 the file gave.
       const float expected[VOQ_CLARITY_BANDS] = {60, 40, 30, 20};
       EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), setup.clarity_er_ms));
     },
     warning("setup") + named("10 20 30", "clarity_er_ms", "60 40 30 20")},
    // An unknown clarity switch is off, as the device reads any value but 1.
    {"an unknown clarity switch",
     "VOQ16A",
     {{"clarity_tuning", "MAYBE"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.clarity_tuning, 0); },
     warning("setup") + named("MAYBE", "clarity_tuning", "OFF")},
    {"an unknown loudspeaker format in format 5",
     "VOQ16A",
     {{"speaker_fmt", "12.2"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.speaker_format.speaker_fmt, 0); },
     warning("setup") + named("12.2", "speaker_fmt", "2")},
    {"a negative map",
     "VOQ16A",
     {{"fc_map", "-1"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_FAILED,
     nullptr,
     refusal("setup") + notValid("-1", "fc_map")},
    {"multi-room missing",
     "VOQ16A",
     {{"multi_room", nullptr}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(setup.speaker_format.multi_room, 0); },
     ""},
    // Names are made legal for the box, with the section's warning.
    {"a room name in lower case",
     "VOQ16A",
     {{"room_2_name", "kitchen (1)"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_STREQ(setup.room_name[1], "KITCHEN  1 "); },
     warning("setup") + named("kitchen (1)", "room_2_name", "KITCHEN  1 ")},
    {"a preset name with foreign characters",
     "VOQ16A",
     {{"preset_2_name", "\"Living-room #2\""}},
     loadPresets,
     VOQ_OK,
     [] { EXPECT_STREQ(presets.presets[1].name, "LIVING-ROOM  2"); },
     warning("presets") + named("Living-room #2", "preset_2_name", "LIVING-ROOM  2")},
    {"an input name and a network name in lower case",
     "VOQ16A",
     {{"input_3_name", "tv\xc3\xa9"}, {"dlna_name", "den"}},
     loadInputs,
     VOQ_OK,
     [] {
       // The accented letter is two bytes in UTF-8, and each becomes a space, hence two after
       // "TV". In the warning each of them is printed as a question mark. That warning names
       // dlna_name first, as the file does, although the row lists input_3_name first.
       EXPECT_STREQ(inputs.inputs[2].name, "TV  ");
       EXPECT_STREQ(inputs.dlna_name, "DEN");
     },
     warning("inputs") + named("den", "dlna_name", "DEN") + named("tv??", "input_3_name", "TV  ")},
    {"a missing input name",
     "VOQ16A",
     {{"input_5_name", nullptr}},
     loadInputs,
     VOQ_FAILED,
     nullptr,
     refusal("inputs") + missing("input_5_name")},
    // Counts beyond the records: the entries the records hold are read.
    {"40 inputs",
     "VOQ16A",
     {{"num_inputs", "40"}},
     loadInputs,
     VOQ_OK,
     [] { EXPECT_EQ(inputs.num_inputs, 16u); },
     warning("inputs") + named("40", "num_inputs", "16")},
    {"99 presets",
     "VOQ16A",
     {{"num_presets", "99"}},
     loadPresets,
     VOQ_OK,
     [] { EXPECT_EQ(presets.num_presets, 10u); },
     warning("presets") + named("99", "num_presets", "10")},
    {"40 outputs with the lists of 16",
     "VOQ16A",
     {{"num_channels", "40"}},
     loadCalibration(VOQ_MODEL_VOQ16A),
     VOQ_OK,
     [] { EXPECT_EQ(calibration.num_channels, 16u); },
     ""},
    {"18 outputs with lists of 18",
     "VOQ16A",
     {{"num_channels", "18"}, {"gain_dB", "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"}},
     loadCalibration(VOQ_MODEL_VOQ16A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0", "gain_dB")},
    {"11 equaliser cells",
     "VOQ16A",
     {{"num_eq", "11"}},
     loadCalibration(VOQ_MODEL_VOQ16A),
     VOQ_FAILED,
     nullptr,
     refusal("calibration") + notValid("11", "num_eq")},
    {"numbers beyond the float range",
     "VOQ16A",
     {{"volume_dB", "1e999"}},
     loadControl,
     VOQ_OK,
     [] { EXPECT_EQ(control.volume_dB, 10.0f); },
     warning("control") + named("1e999", "volume_dB", "+10.0")},
};

TEST_F(SettingsFileTest, SingleKeysLoadAsTheirSectionsAllow) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.label);
    std::string text = golden(c.model);
    // The edits build on each other, so a row can change several keys of one text, as the one with
    // four equaliser cells must to keep its lists equally long.
    for (const auto& key : c.keys) text = withKey(text, key.first, key.second);
    const std::string path = file("case.voq", text);
    CaptureStderr();
    const int result = c.load(path.c_str());
    // The capture ends before the checks, so whatever they print cannot get into the text they
    // compare.
    const std::string messages = GetCapturedStderr();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(messages, c.messages);
    // Both conditions are needed: failing rows have no check, and calling an empty std::function
    // throws. A load that fails unexpectedly is already reported by the result above.
    if (result == VOQ_OK && c.check) c.check();
  }
}

// A word key that holds none of its words stops its section: the loader
// refuses it with the reason, the key and the text the file holds, in what
// a window shows (indentation aside).
struct UnknownWordCase {
  // The text is used twice, as the value put into the file and as the one the refusal has to
  // quote, so it must be printable and no longer than the 40 characters a message shows.
  const char* label;
  const char* key;
  const char* text;
  const char* section;
};

// gtest finds this through the type's namespace and uses it to print the parameter. Without it a
// failure would show the raw bytes of the struct.
void PrintTo(const UnknownWordCase& c, std::ostream* os) { *os << c.label; }

class UnknownWords : public SettingsFileTest, public testing::WithParamInterface<UnknownWordCase> {};

TEST_P(UnknownWords, RefuseTheSectionNamingTheKeyAndTheText) {
  const UnknownWordCase& c = GetParam();
  const std::string path = file("word.voq", withKey(golden("VOQ16A"), c.key, c.text));
  const std::string section = c.section;
  Settings loaded;
  // Has to exist before the load, since its text() is expected to hold what the load reports, next
  // to what goes to stderr.
  const voq::FileMessages messages;
  CaptureStderr();
  // The section name of the row picks the loader. Calibration is the last branch, so a mistyped
  // section name would end up there and fail on the comparison below.
  const int result =
      section == "control"  ? voq_config_load_control(&loaded.control, path.c_str())
      : section == "setup"  ? voq_config_load_setup(&loaded.setup, path.c_str(), VOQ_MODEL_VOQ16A)
      : section == "inputs" ? voq_config_load_inputs(&loaded.inputs, path.c_str(), VOQ_MODEL_VOQ16A)
      : section == "presets"
          ? voq_config_load_presets(&loaded.presets, path.c_str())
          : voq_config_load_calibration(&loaded.calibration, path.c_str(), VOQ_MODEL_VOQ16A);
  const std::string printed = GetCapturedStderr();
  EXPECT_EQ(result, VOQ_FAILED);
  // Exactly one key may be named: the other keys of the section are still the golden ones, and the
  // wrong word must not make them look invalid.
  EXPECT_EQ(printed, refusal(c.section) + notValid(c.text, c.key));
  // The same message as above with the runs of spaces reduced: "Error:      Invalid" becomes
  // "Error: Invalid", and the lines below it start without indentation.
  EXPECT_EQ(messages.text(), "Error: Invalid settings found in the " + section +
                                 " section.\nThe section cannot be used.\nThe value \"" + c.text + "\" (" +
                                 c.key + ") is not valid.\n");
}

// Many rows lie just beside a valid word: "PRESET 11", "HDMI 5", "ORDER 5" or "on" for ON. Not
// every switch behaves this way: clarity_tuning, display_osd and a preset's broadcast fall back to
// OFF with a warning and are tested in the other tables.
const UnknownWordCase kUnknownWords[] = {
    {"line level", "line_level", "LOUD", "setup"},
    {"mute", "mute", "perhaps", "control"},
    {"multi-room switch", "multi_room", "YES", "setup"},
    {"a preset switch in lower case", "preset_3_eq", "on", "presets"},
    {"a preset's hide switch", "preset_1_hide", "HIDDEN", "presets"},
    {"an input's hide switch as a number", "input_2_hide", "1", "inputs"},
    {"an input's preset beyond ten", "input_4_preset", "PRESET 11", "inputs"},
    {"an input's HDMI output", "input_1_hdmi_show", "HDMI 5", "inputs"},
    {"an input's source", "input_6_physical", "VINYL", "inputs"},
    {"phono type", "phono_type", "MC", "inputs"},
    {"USB audio class", "usb_audio_class", "3", "inputs"},
    {"limiter", "limiter", "SUBS", "calibration"},
    {"crossover order", "xover_2_order", "ORDER 5", "calibration"},
    {"an empty switch", "mute", "", "control"},
};

INSTANTIATE_TEST_SUITE_P(Keys, UnknownWords, testing::ValuesIn(kUnknownWords),
                         [](const testing::TestParamInfo<UnknownWordCase>& info) {
                           // Test names may hold letters, digits and underscores, so spaces,
                           // hyphens and apostrophes are dropped: "multi-room switch" becomes
                           // "multiroomswitch". The labels have to stay different after that, or
                           // gtest rejects the duplicate. The cast to unsigned char is needed
                           // because isalnum is undefined for negative values.
                           std::string name;
                           for (const char ch : std::string(info.param.label))
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

// Text that is no value of its field's kind is replaced as a number out of
// range is, with its section's warning, which names the key, the text and
// the value used: the field keeps the model's default, never a 0 read from
// nothing. A name cut to its field has a warning of its own.
struct InvalidValueCase {
  // Has no result field, unlike KeyCase, because these rows must all load. The check gets the
  // model's defaults, so a row need not repeat their numbers.
  const char* label;
  std::vector<std::pair<const char*, const char*>> keys;  // of the VOQ16A defaults file
  std::function<int(const char* path)> load;
  std::function<void(const Settings& defaults)> check;
  std::string messages;
};

// The value used is the default as Save writes it: "0x0A" is no decimal number, so the input stays
// at its default, written "9". "-1e300" is a number, though, and is held to -6.0 instead. A name
// that is too long prints its own line ahead of the section's warning, which then names no value:
// "LIVING\x01ROOM HIFI" has 16 characters, is cut to 14 and gets a space for the control
// character.
const InvalidValueCase kInvalidValues[] = {
    {"byte: letters",
     {{"remote_id", "abc"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.remote_id, d.setup.remote_id); },
     warning("setup") + named("abc", "remote_id", "0")},
    {"byte: empty",
     {{"remote_id", ""}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.remote_id, d.setup.remote_id); },
     warning("setup") + named("", "remote_id", "0")},
    {"byte: trailing letters",
     {{"remote_id", "12abc"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.remote_id, d.setup.remote_id); },
     warning("setup") + named("12abc", "remote_id", "0")},
    {"byte: a fraction",
     {{"remote_id", "2.5"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.remote_id, d.setup.remote_id); },
     warning("setup") + named("2.5", "remote_id", "0")},
    {"integer: hexadecimal",
     {{"input", "0x0A"}},
     loadControl,
     [](const Settings& d) { EXPECT_EQ(control.input, d.control.input); },
     warning("control") + named("0x0A", "input", "9")},
    {"integer: two signs",
     {{"remote_id", "+-5"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.remote_id, d.setup.remote_id); },
     warning("setup") + named("+-5", "remote_id", "0")},
    {"count: hexadecimal",
     {{"num_presets", "0x3"}},
     loadPresets,
     [](const Settings& d) { EXPECT_EQ(presets.num_presets, d.presets.num_presets); },
     warning("presets") + named("0x3", "num_presets", "10")},
    {"short: letters",
     {{"fc_map", "abc"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.speaker_format.fc_map, d.setup.speaker_format.fc_map); },
     warning("setup") + named("abc", "fc_map", "0x0000")},
    {"short: a digit beyond hexadecimal",
     {{"rr_map", "0x00G2"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.speaker_format.rr_map, d.setup.speaker_format.rr_map); },
     warning("setup") + named("0x00G2", "rr_map", "0x0000")},
    {"short: a second prefix",
     {{"rr_map", "0x0x10"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(setup.speaker_format.rr_map, d.setup.speaker_format.rr_map); },
     warning("setup") + named("0x0x10", "rr_map", "0x0000")},
    {"float: nan",
     {{"input_3_gain_dB", "nan"}},
     loadInputs,
     [](const Settings& d) { EXPECT_EQ(inputs.inputs[2].gain_dB, d.inputs.inputs[2].gain_dB); },
     warning("inputs") + named("nan", "input_3_gain_dB", "+0.0")},
    {"float: inf",
     {{"preset_2_gain_dB", "inf"}},
     loadPresets,
     [](const Settings& d) { EXPECT_EQ(presets.presets[1].gain_dB, d.presets.presets[1].gain_dB); },
     warning("presets") + named("inf", "preset_2_gain_dB", "+0.00")},
    {"float: letters",
     {{"volume_dB", "abc"}},
     loadControl,
     [](const Settings& d) { EXPECT_EQ(control.volume_dB, d.control.volume_dB); },
     warning("control") + named("abc", "volume_dB", "-40.0")},
    {"float: empty",
     {{"volume_dB", ""}},
     loadControl,
     [](const Settings& d) { EXPECT_EQ(control.volume_dB, d.control.volume_dB); },
     warning("control") + named("", "volume_dB", "-40.0")},
    {"float: a unit after the number",
     {{"volume_dB", "-20 dB"}},
     loadControl,
     [](const Settings& d) { EXPECT_EQ(control.volume_dB, d.control.volume_dB); },
     warning("control") + named("-20 dB", "volume_dB", "-40.0")},
    {"float: hexadecimal",
     {{"bass_trim_dB", "0x10"}},
     loadCalibration(VOQ_MODEL_VOQ16A),
     [](const Settings& d) { EXPECT_EQ(calibration.bass_trim_dB, d.calibration.bass_trim_dB); },
     warning("calibration") + named("0x10", "bass_trim_dB", "+0.0")},
    {"float beyond the float range: held to its controls' range",
     {{"eq_on_gain_dB", "-1e300"}},
     loadCalibration(VOQ_MODEL_VOQ16A),
     [](const Settings&) { EXPECT_EQ(calibration.eq_on_gain_dB, -6.0f); },
     warning("calibration") + named("-1e300", "eq_on_gain_dB", "-6.0")},
    {"switch: a word it does not know",
     {{"display_osd", "MAYBE"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings&) { EXPECT_EQ(setup.display_osd, 0); },
     warning("setup") + named("MAYBE", "display_osd", "OFF")},
    {"switch of a preset: a word it does not know",
     {{"preset_3_broadcast", "YES"}},
     loadPresets,
     [](const Settings&) { EXPECT_EQ(presets.presets[2].broadcast, 0); },
     warning("presets") + named("YES", "preset_3_broadcast", "OFF")},
    {"count: letters",
     {{"num_presets", "abc"}},
     loadPresets,
     [](const Settings& d) { EXPECT_EQ(presets.num_presets, d.presets.num_presets); },
     warning("presets") + named("abc", "num_presets", "10")},
    {"name: 20 characters",
     {{"room_2_name", "ABCDEFGHIJKLMNOPQRST"}},
     loadSetup(VOQ_MODEL_VOQ16A),
     [](const Settings&) { EXPECT_STREQ(setup.room_name[1], "ABCDEFGHIJKLMN"); },
     "Warning:    The name \"ABCDEFGHIJKLMNOPQRST\" (room_2_name) is cut to 14 characters: "
     "\"ABCDEFGHIJKLMN\".\n" +
         warning("setup")},
    {"name: 16 characters, one of them a control character",
     {{"input_1_name", "LIVING\x01ROOM HIFI"}},
     loadInputs,
     [](const Settings&) { EXPECT_STREQ(inputs.inputs[0].name, "LIVING ROOM HI"); },
     "Warning:    The name \"LIVING?ROOM HIFI\" (input_1_name) is cut to 14 characters: "
     "\"LIVING?ROOM HI\".\n" +
         warning("inputs")},
    {"name: 14 characters",
     {{"dlna_name", "ABCDEFGHIJKLMN"}},
     loadInputs,
     [](const Settings&) { EXPECT_STREQ(inputs.dlna_name, "ABCDEFGHIJKLMN"); },
     ""},
};

TEST_F(SettingsFileTest, ValuesOfAnotherKindKeepTheDefaultWithAWarning) {
  // The same model as the golden file below, so the defaults given to the checks are those the
  // loader falls back to.
  const Settings defaults = Settings::defaults(VOQ_MODEL_VOQ16A);
  for (const InvalidValueCase& c : kInvalidValues) {
    SCOPED_TRACE(c.label);
    std::string text = golden("VOQ16A");
    for (const auto& key : c.keys) text = withKey(text, key.first, key.second);
    const std::string path = file("case.voq", text);
    CaptureStderr();
    const int result = c.load(path.c_str());
    const std::string messages = GetCapturedStderr();
    // Stops the test at the first refused row: the shared record would then hold what an earlier
    // load left, and the check would compare that.
    ASSERT_EQ(result, VOQ_OK);
    c.check(defaults);
    EXPECT_EQ(messages, c.messages);
  }
}

// The programs' controls hold -6..+6 dB: a file's equaliser-on gain beyond
// them is held to the nearer end with the section's warning, as other
// values out of range are, instead of reaching the box.
TEST_F(SettingsFileTest, TheEqualiserOnGainIsHeldToItsControlsRange) {
  // Has values far beyond the range, just beyond it and exactly at its ends. -6.1 is held to -6.0
  // with a warning, while -6.0 itself passes without one, so the bounds belong to the range.
  const struct {
    const char* text;
    float loaded;
    const char* used;  // as the warning names it; null without one
  } rows[] = {
      {"-1e300", -6.0f, "-6.0"}, {"1e300", 6.0f, "+6.0"},  {"-40.0", -6.0f, "-6.0"}, {"-6.1", -6.0f, "-6.0"},
      {"+6.05", 6.0f, "+6.0"},   {"-6.0", -6.0f, nullptr}, {"+6.0", 6.0f, nullptr},  {"-2.5", -2.5f, nullptr},
      {"0", 0.0f, nullptr},      {"nan", 1.5f, "+1.5"},  // no number: the caller's value stays
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.text);
    const std::string path = file("gain.voq", withKey(golden("VOQ16A"), "eq_on_gain_dB", row.text));
    voq_calibration loaded{};
    // A start value that no other row expects. If it is still there after "nan", the loader has
    // kept the caller's value and not put in a default, and the warning has to name it as "+1.5".
    loaded.eq_on_gain_dB = 1.5f;
    CaptureStderr();
    ASSERT_EQ(voq_config_load_calibration(&loaded, path.c_str(), VOQ_MODEL_VOQ16A), VOQ_OK);
    EXPECT_EQ(GetCapturedStderr(),
              row.used ? warning("calibration") + named(row.text, "eq_on_gain_dB", row.used) : "");
    EXPECT_EQ(loaded.eq_on_gain_dB, row.loaded);
  }
  // A format without the key leaves the caller's value, whatever it is.
  voq_calibration loaded{};
  // Deliberately outside -6..+6: the range applies to a value read from a file, and a format
  // without the key must not hold the caller's own value to it.
  loaded.eq_on_gain_dB = 9.0f;
  CaptureStderr();
  ASSERT_EQ(voq_config_load_calibration(&loaded, file("old.voq", kFormat3).c_str(), VOQ_MODEL_VOQ04A),
            VOQ_OK);
  GetCapturedStderr();
  EXPECT_EQ(loaded.eq_on_gain_dB, 9.0f);
}

// Values of the right kind outside their field's range are named as well,
// with the value the normalisation put in their place, as Save writes it;
// a list names the item that changed.
TEST_F(SettingsFileTest, ValuesOutOfRangeAreNamedWithTheValueUsed) {
  // No record is checked here, just the text. The used value has the decimals of its key: 0.025
  // for standby_led, 1.00 for a slider, 300 for a crossover. In a list the item counts from 1, so
  // the 30 in third place is "gain_dB, item 3". A list that cannot be read as one, such as "ON"
  // for room_mute, is replaced whole and names no item.
  const struct {
    const char* label;
    std::vector<std::pair<const char*, const char*>> keys;  // of the VOQ16A defaults file
    std::function<int(const char* path)> load;
    std::string messages;
  } rows[] = {
      {"a number above its range",
       {{"volume_dB", "+25"}},
       loadControl,
       warning("control") + named("+25", "volume_dB", "+10.0")},
      {"a number below its range",
       {{"standby_led", "0.001"}},
       loadSetup(VOQ_MODEL_VOQ16A),
       warning("setup") + named("0.001", "standby_led", "0.025")},
      {"a slider of a preset",
       {{"preset_4_center", "1.5"}},
       loadPresets,
       warning("presets") + named("1.5", "preset_4_center", "1.00")},
      {"a crossover frequency",
       {{"xover_2_cutoff_Hz", "500"}},
       loadCalibration(VOQ_MODEL_VOQ16A),
       warning("calibration") + named("500", "xover_2_cutoff_Hz", "300")},
      {"an output of a list",
       {{"gain_dB", "0 0 30 0 0 0 0 0 0 0 0 0 0 0 0 -7"}},
       loadCalibration(VOQ_MODEL_VOQ16A),
       warning("calibration") + named("30", "gain_dB, item 3", "+20.00")},
      {"two cells of an equaliser list",
       {{"eq_2_freq_Hz", "150 150 150 5 150 150 150 150 150 25000"}},
       loadCalibration(VOQ_MODEL_VOQ16A),
       warning("calibration") + named("5", "eq_2_freq_Hz, item 4", "20") +
           named("25000", "eq_2_freq_Hz, item 10", "20000")},
      {"values of several kinds, in the file's order",
       {{"display_brightness", "3"}, {"remote_id", "x"}, {"room_mute", "ON"}, {"room_3_name", "tv"}},
       loadSetup(VOQ_MODEL_VOQ16A),
       warning("setup") + named("3", "display_brightness", "1.00") + named("x", "remote_id", "0") +
           named("ON", "room_mute", "OFF OFF OFF OFF") + named("tv", "room_3_name", "TV")},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    std::string text = golden("VOQ16A");
    for (const auto& key : row.keys) text = withKey(text, key.first, key.second);
    const std::string path = file("range.voq", text);
    CaptureStderr();
    ASSERT_EQ(row.load(path.c_str()), VOQ_OK);
    EXPECT_EQ(GetCapturedStderr(), row.messages);
  }
}

// Many replaced values still make a warning one can read: five are named,
// and the others counted.
TEST_F(SettingsFileTest, ManyReplacedValuesAreCounted) {
  // Seven sliders and one name make eight replaced values. The first five are named in the file's
  // order, and 8 - 5 = 3 are counted.
  std::string text = golden("VOQ16A");
  for (int preset = 1; preset <= 7; ++preset)
    text = withKey(text, "preset_" + std::to_string(preset) + "_depth_3d", "-2");
  // The lower-case name is of another kind than the sliders, which shows that the count covers the
  // whole section and not one key.
  text = withKey(text, "preset_9_name", "late");
  CaptureStderr();
  ASSERT_EQ(loadPresets(file("many.voq", text).c_str()), VOQ_OK);
  std::string expected = warning("presets");
  for (int preset = 1; preset <= 5; ++preset)
    expected += named("-2", "preset_" + std::to_string(preset) + "_depth_3d", "0.00");
  EXPECT_EQ(GetCapturedStderr(),
            expected + "            3 more values of the presets section are replaced.\n");

  // Repairs two of the eight, which leaves six: the same five named lines and one counted. That
  // also tests the singular wording of the last line.
  text = withKey(text, "preset_9_name", "LATE");
  text = withKey(text, "preset_7_depth_3d", "0.5");
  CaptureStderr();
  ASSERT_EQ(loadPresets(file("many.voq", text).c_str()), VOQ_OK);
  EXPECT_EQ(GetCapturedStderr(), expected + "            1 more value of the presets section is replaced.\n");
}

// A calibration converted from another model names its replaced values in
// the outputs of this model, with the value as read; the setup the
// conversion loads for itself repeats none of the setup's warnings.
TEST_F(SettingsFileTest, AConvertedCalibrationNamesItsOwnValues) {
  // Spoils the setup on purpose. The conversion has to read the setup for its speaker maps, and a
  // warning about remote_id would show up in the text compared below.
  std::string text = withKey(golden("VOQ08A"), "remote_id", "abc");
  text = withKey(text, "delay_ms", "99 0 0 0 0 0 0 0");
  const std::string path = file("other.voq", text);
  voq_calibration loaded{};
  CaptureStderr();
  ASSERT_EQ(voq_config_load_calibration(&loaded, path.c_str(), VOQ_MODEL_VOQ16A), VOQ_OK);
  // Quotes "+99.00" and not the file's "99": after the move to other outputs the value is named as
  // it was read, in the form Save uses. It is held to +50.00.
  EXPECT_EQ(GetCapturedStderr(), warning("calibration") + named("+99.00", "delay_ms, item 1", "+50.00"));
}

// The loudspeaker format as the file names it, before the model's
// normalisation replaced it: what a program checks against its model.
TEST_F(SettingsFileTest, TheFormatAsWrittenIsReadBeforeNormalisation) {
  const std::string path = file("wide.voq", withKey(golden("VOQ08A"), "speaker_fmt", "9 + 6H"));
  // Starts at -1, so that an index the reader never wrote cannot pass for a format.
  int index = -1;
  ASSERT_EQ(voq_config_read_speaker_fmt(&index, path.c_str()), VOQ_OK);
  EXPECT_EQ(index, 83);
  // The reader reports the format although the model cannot use it, and this second call is what
  // tells a program so. The load below replaces the same format with 0 instead.
  EXPECT_EQ(voq_speaker_format_supported(static_cast<unsigned>(index), VOQ_MODEL_VOQ08A), 0);
  voq_setup loaded{};
  CaptureStderr();
  EXPECT_EQ(voq_config_load_setup(&loaded, path.c_str(), VOQ_MODEL_VOQ08A), VOQ_OK);
  GetCapturedStderr();
  EXPECT_EQ(loaded.speaker_format.speaker_fmt, 0);

  // A text that is no known format has no index to report, so this reader fails, while loading the
  // setup would replace the text with a warning.
  const std::string unknown = file("unknown.voq", withKey(golden("VOQ08A"), "speaker_fmt", "11.1"));
  EXPECT_EQ(voq_config_read_speaker_fmt(&index, unknown.c_str()), VOQ_FAILED);
}

// ---- Conversion between models.

struct Speakers {
  // The members are texts as the file spells them, because withSpeakers() puts them into key lines
  // unchanged.
  const char* format;
  const char* sub;
  const char* maps[6];  // fl, fr, fc, rl, rr, sub
};

// A written file of the model with another loudspeaker setup, and output n
// of its calibration at a gain of n + 1 dB, so the outputs show where they
// went.
std::string withSpeakers(const char* model, const Speakers& speakers, int outputs) {
  std::string text = withKey(golden(model), "speaker_fmt", speakers.format);
  text = withKey(text, "sub", speakers.sub);
  // The order has to match that of Speakers::maps, since both are read with one index.
  const char* keys[6] = {"fl_map", "fr_map", "fc_map", "rl_map", "rr_map", "sub_map"};
  for (int i = 0; i < 6; ++i) text = withKey(text, keys[i], speakers.maps[i]);
  std::string gains;
  // Four outputs give "1 2 3 4 ". The number must be that of the file's model, because a list
  // longer than the outputs is refused. The space at the end does no harm: the conversions below
  // load without a message.
  for (int i = 0; i < outputs; ++i) gains += std::to_string(i + 1) + " ";
  return withKey(text, "gain_dB", gains.c_str());
}

// Gains of the outputs in use.
std::vector<float> gainsOf(const voq_calibration& c) {
  // Takes num_channels entries, so the length of the result shows the number of outputs as well,
  // and comparing it with an expected list checks both.
  std::vector<float> gains;
  for (uint32_t i = 0; i < c.num_channels; ++i) gains.push_back(c.outputs[i].gain_dB);
  return gains;
}

// The first fields describe the file, model the reader it is loaded for. The expected sub map
// comes from the setup loader and the gains from the calibration loader, which have to agree on
// where a channel goes.
struct ConversionCase {
  const char* label;
  const char* fileModel;
  int fileOutputs;
  Speakers speakers;
  int model;
  uint32_t subMap;           // of the setup loaded for the model
  std::vector<float> gains;  // of the calibration loaded for the model
};

// Each gain tells its origin. In the first row the sub sits on bit 15 with a gain of 16 and moves
// to bit 7, the last of eight outputs; gains 6 to 15 belong to unused outputs and are dropped. In
// the third row 0x000C puts the sub on bits 2 and 3: the last output moves to bit 15 and the copy
// stays on bit 2, which gives 0x8004. Outputs that receive no channel come out at 0 dB.
const ConversionCase kConversions[] = {
    {"16 outputs, 5-I with sub, to VOQ08A: the channels move, the rest is dropped",
     "VOQ16A",
     16,
     {"5-I", "ON", {"0x0001", "0x0002", "0x0004", "0x0008", "0x0010", "0x8000"}},
     VOQ_MODEL_VOQ08A,
     0x0080,
     {1, 2, 3, 4, 5, 0, 0, 16}},
    {"VOQ08A, 5-I with sub, to 16 outputs",
     "VOQ08A",
     8,
     {"5-I", "ON", {"0x0001", "0x0002", "0x0004", "0x0008", "0x0010", "0x0080"}},
     VOQ_MODEL_VOQ16A,
     0x8000,
     {1, 2, 3, 4, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 8}},
    {"VOQ04A with a second sub on output 2, to 16 outputs: the copy keeps its output",
     "VOQ04A",
     4,
     {"2", "ON", {"0x0001", "0x0002", "0x0000", "0x0000", "0x0000", "0x000C"}},
     VOQ_MODEL_VOQ16A,
     0x8004,
     {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
    {"16 outputs with an FL copy on output 7, to VOQ08A: the copy takes a spare output",
     "VOQ16A",
     16,
     {"5-I", "OFF", {"0x0081", "0x0002", "0x0004", "0x0008", "0x0010", "0x0000"}},
     VOQ_MODEL_VOQ08A,
     0,
     {1, 2, 3, 4, 5, 0, 0, 8}},
};

TEST_F(SettingsFileTest, CalibrationsMoveToTheOutputsOfTheirChannels) {
  for (const ConversionCase& c : kConversions) {
    SCOPED_TRACE(c.label);
    const std::string path = file("other.voq", withSpeakers(c.fileModel, c.speakers, c.fileOutputs));
    voq_setup loadedSetup{};
    voq_calibration loaded{};
    CaptureStderr();
    ASSERT_EQ(voq_config_load_setup(&loadedSetup, path.c_str(), c.model), VOQ_OK);
    ASSERT_EQ(voq_config_load_calibration(&loaded, path.c_str(), c.model), VOQ_OK);
    // A conversion alone is no reason for a warning, in neither of the two loads.
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(loadedSetup.speaker_format.sub_map, c.subMap);
    // Exact comparison of floats is fine here, as the gains are small whole numbers.
    EXPECT_EQ(gainsOf(loaded), c.gains);
  }
}

// A VOQ08A file taken to a 16-output model and saved there comes back to a
// VOQ08A as it was, when its format uses every output.
TEST_F(SettingsFileTest, AConvertedFileConvertsBack) {
  // Needs a format that uses all eight outputs: settings of an unused output are dropped on the
  // way, and the file could not come back as it was.
  const Speakers speakers = {"7-I", "ON", {"0x0001", "0x0002", "0x0004", "0x0008", "0x0010", "0x0080"}};
  std::string text = withSpeakers("VOQ08A", speakers, 8);
  // Marks outputs 2 and 7, and the next line the first and last cell of output 8, so that polarity
  // and equaliser have to travel with their channel and not just the gain.
  text = withKey(text, "polarity", "NORMAL INVERTED NORMAL NORMAL NORMAL NORMAL INVERTED NORMAL");
  text = withKey(text, "eq_8_type", "BELL OFF OFF OFF OFF OFF OFF OFF OFF HIGH PASS");
  const std::string original = file("voq08a.voq", text);
  const std::string converted = scratch_.path("voq16a.voq");
  const std::string back = scratch_.path("back.voq");

  std::string messages;
  // The file loaded for its own model is the reference. It is compared with the record after the
  // detour, so precision lost in writing does not matter here.
  const Settings direct = loadAll(original, VOQ_MODEL_VOQ08A, &messages);
  const Settings wide = loadAll(original, VOQ_MODEL_VOQ16A, &messages);
  EXPECT_EQ(messages, "");
  // The sub on output 8 moves to output 16 and takes its gain of 8 along; the first seven stay in
  // place and the eight outputs between are at 0 dB.
  EXPECT_EQ(gainsOf(wide.calibration), (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0, 8}));
  // The HIGH PASS in the last cell of the file's eq_8 list, now at the sub's new output.
  EXPECT_EQ(wide.calibration.outputs[15].eq[9].type, 5);
  ASSERT_EQ(wide.save(converted, VOQ_MODEL_VOQ16A), VOQ_OK);
  const Settings narrow = loadAll(converted, VOQ_MODEL_VOQ08A, &messages);
  EXPECT_EQ(messages, "");
  expectSame(narrow, direct);
}

TEST_F(SettingsFileTest, ConversionNeedsTheSetupOfTheFile) {
  const std::string path = file("nosetup.voq", withoutSection(golden("VOQ16A"), "setup"));
  voq_calibration loaded{};
  voq_control control{};
  CaptureStderr();
  // The speaker maps that say which channel an output carries are in the setup section. Without
  // them the outputs cannot be matched, so the calibration is refused and not copied by number.
  EXPECT_EQ(voq_config_load_calibration(&loaded, path.c_str(), VOQ_MODEL_VOQ08A), VOQ_FAILED);
  EXPECT_EQ(
      GetCapturedStderr(),
      "Error:  Speaker setup data not found in file.\n        Mandatory to convert between VOQ models.\n");
  // For the file's own model nothing has to be moved, so the same file loads without its setup,
  // and the control section never needed it.
  EXPECT_EQ(voq_config_load_calibration(&loaded, path.c_str(), VOQ_MODEL_VOQ16A), VOQ_OK);
  EXPECT_EQ(voq_config_load_control(&control, path.c_str()), VOQ_OK);
}

// ---- Damaged files: refused or loaded, never read beyond the records.

struct Results {
  // One return code per reader, kept apart so that a test can tell which sections failed.
  int version, control, setup, inputs, presets, calibration;
};

// Runs the six readers whatever the earlier ones return, and drops the records: its callers look
// at codes and messages. The model is fixed to VOQ16A.
Results loadEverything(const std::string& path, std::string* messages) {
  Settings s;
  int format = 0, model = 0;
  CaptureStderr();
  // The braces matter: an initialiser list is evaluated from left to right, so the messages come
  // in the order version, control, setup, inputs, presets, calibration. As function arguments the
  // calls could run in another order.
  const Results r{voq_config_read_version(&format, &model, path.c_str()),
                  voq_config_load_control(&s.control, path.c_str()),
                  voq_config_load_setup(&s.setup, path.c_str(), VOQ_MODEL_VOQ16A),
                  voq_config_load_inputs(&s.inputs, path.c_str(), VOQ_MODEL_VOQ16A),
                  voq_config_load_presets(&s.presets, path.c_str()),
                  voq_config_load_calibration(&s.calibration, path.c_str(), VOQ_MODEL_VOQ16A)};
  *messages = GetCapturedStderr();
  return r;
}

// The generator's sequence is fixed by the C++ standard, so a seed gives the same bytes everywhere
// and a failure can be repeated.
std::string garbage(unsigned seed, size_t size) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

TEST_F(SettingsFileTest, DamagedFilesAreRefused) {
  const std::string unloadable = "Error: could not load config file.\n";
  const std::string noVersion = "Error: the file has no version section.\n";
  const struct {
    const char* label;
    std::string text;
    std::string message;  // empty: none
  } cases[] = {
      {"binary garbage", garbage(7, 4096), unloadable},
      {"a line longer than the parser takes", "[version]\nmodel = " + std::string(5000, 'A') + "\n",
       unloadable},
      {"an empty file", "", noVersion},
      // Of format 0, which no reader reads.
      {"only sections without keys", "[version]\n[control]\n[setup]\n[inputs]\n[presets]\n[calibration]\n",
       std::string()},
      // Five keys are named, the others counted.
      {"sections without keys",
       "[version]\nmodel = VOQ16A\nfile_format = 5\n[control]\n[setup]\n[inputs]\n[presets]\n[calibration]\n",
       refusal("setup") + missing("fl_map") + missing("fr_map") + missing("fc_map") + missing("rl_map") +
           missing("rr_map") + "            2 more settings of the setup section are not valid.\n"},
  };
  // The version result is not compared, because the last case has a complete version section. The
  // five section readers have to fail in each case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    std::string messages;
    const Results r = loadEverything(file("damaged.voq", c.text), &messages);
    EXPECT_EQ(r.control, VOQ_FAILED);
    EXPECT_EQ(r.setup, VOQ_FAILED);
    EXPECT_EQ(r.inputs, VOQ_FAILED);
    EXPECT_EQ(r.presets, VOQ_FAILED);
    EXPECT_EQ(r.calibration, VOQ_FAILED);
    if (c.message.empty()) {
      EXPECT_EQ(messages, "");
    } else {
      // Looks for the text anywhere in the output, because several readers may print for one file.
      EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    }
    // In the library's own words, printable.
    EXPECT_EQ(messages.find("iniparser"), std::string::npos) << messages;
    // Lets through line breaks and the range from space to tilde. Bytes from 0x80 up fail whether
    // char is signed or not: as negative values they are below 0x20, as positive ones not below
    // 0x7F.
    EXPECT_TRUE(std::all_of(messages.begin(), messages.end(), [](char ch) {
      return ch == '\n' || (ch >= 0x20 && ch < 0x7F);
    })) << messages;
  }
}

// Without a version section a file cannot tell its model or format, an
// empty file included; one with the section but no model and format 0 is
// of the first family.
TEST_F(SettingsFileTest, AFileWithoutVersionSectionIsRefused) {
  const std::string noVersion = "Error: the file has no version section.\n";
  // The golden file without its version section, and an empty file: both must give the same
  // refusal.
  for (const std::string& text : {withoutSection(golden("VOQ16A"), "version"), std::string()}) {
    const std::string path = file("old.voq", text);
    // Starting at -1 shows that the reader sets the model to 0 even when it fails.
    int format = -1, model = -1;
    CaptureStderr();
    EXPECT_EQ(voq_config_read_version(&format, &model, path.c_str()), VOQ_FAILED);
    EXPECT_EQ(GetCapturedStderr(), noVersion);
    EXPECT_EQ(model, 0);
    std::string messages;
    const Results r = loadEverything(path, &messages);
    EXPECT_EQ(r.control + r.setup + r.inputs + r.presets + r.calibration, 5 * VOQ_FAILED);
    // The text appears once although six readers ran: one of them prints it and the others fail in
    // silence. A file that cannot be loaded at all is reported by every reader, as
    // FilesNotToReadAreRefusedWithTheReason expects.
    EXPECT_EQ(messages, noVersion);
  }
  const std::string path = file("first.voq", "[version]\nfile_format = 0\n");
  int format = -1, model = -1;
  EXPECT_EQ(voq_config_read_version(&format, &model, path.c_str()), VOQ_OK);
  EXPECT_EQ(format, 0);
  // Format 0 with no model key is read as the Zumatic, so the version reader succeeds here
  // although the section readers take no file of format 0.
  EXPECT_EQ(model, VOQ_MODEL_ZUMATIC);
}

// What reaches standard error reaches the sink of the thread that set it:
// the parser's complaint with the line, and the warnings of replaced values.
TEST_F(SettingsFileTest, MessagesReachTheThreadsSink) {
  std::string collected;
  // The string is reached through the context pointer given with the sink. Text is appended,
  // because a load may call the sink several times.
  const auto collect = [](void* context, const char* text) { *static_cast<std::string*>(context) += text; };
  // The sink points at a local string, so it has to be cleared before the test ends. The checks up
  // to that point are EXPECT, which do not return early, so the clearing is reached even when one
  // fails.
  voq_config_set_message_sink(collect, &collected);

  const std::string broken = file("broken.voq", "[version]\nmodel = VOQ16A\nthis line is wrong\n");
  int format = 0, model = 0;
  CaptureStderr();
  EXPECT_EQ(voq_config_read_version(&format, &model, broken.c_str()), VOQ_FAILED);
  EXPECT_EQ(collected, GetCapturedStderr());
  // The parser's complaint has to give the place and the text: the wrong line is the third of the
  // file.
  EXPECT_NE(collected.find("line 3"), std::string::npos) << collected;
  EXPECT_NE(collected.find("this line is wrong"), std::string::npos) << collected;

  // Empties the string between the two parts, so the comparison below covers the second load
  // alone.
  collected.clear();
  voq_setup setup{};
  const std::string wrapped = file("wrapped.voq", withKey(golden("VOQ16A"), "remote_id", "999"));
  CaptureStderr();
  EXPECT_EQ(voq_config_load_setup(&setup, wrapped.c_str(), VOQ_MODEL_VOQ16A), VOQ_OK);
  EXPECT_EQ(collected, GetCapturedStderr());
  const std::string replaced = warning("setup") + named("999", "remote_id", "255");
  EXPECT_EQ(collected, replaced);

  // Another thread has no sink; after clearing, neither has this one.
  std::thread([&] {
    // The thread uses a record of its own, as the sink is the subject here and not sharing. The
    // capture works from this thread too, since it redirects stderr for the whole process.
    voq_setup other{};
    CaptureStderr();
    voq_config_load_setup(&other, wrapped.c_str(), VOQ_MODEL_VOQ16A);
    GetCapturedStderr();
  }).join();
  // Unchanged after the other thread's load, although that load gives the same warning. The thread
  // was joined first, so nothing is still being added.
  EXPECT_EQ(collected, replaced);
  voq_config_set_message_sink(nullptr, nullptr);
  CaptureStderr();
  voq_config_load_setup(&setup, wrapped.c_str(), VOQ_MODEL_VOQ16A);
  GetCapturedStderr();
  // With the sink cleared, the load on this thread leaves the string alone as well.
  EXPECT_EQ(collected, replaced);
}

TEST_F(SettingsFileTest, MissingSectionsFailAlone) {
  std::string text = golden("VOQ16A");
  for (const char* section : {"setup", "inputs", "presets", "calibration"})
    text = withoutSection(text, section);
  std::string messages;
  const Results r = loadEverything(file("control.voq", text), &messages);
  EXPECT_EQ(r.version, VOQ_OK);
  EXPECT_EQ(r.control, VOQ_OK);
  // The sum stands for "all four failed", which works as long as the readers return just VOQ_OK or
  // VOQ_FAILED.
  EXPECT_EQ(r.setup + r.inputs + r.presets + r.calibration, 4 * VOQ_FAILED);
  EXPECT_EQ(messages,
            "Error: the file has no setup section.\nError: the file has no inputs section.\n"
            "Error: the file has no presets section.\nError: the file has no calibration section.\n");
}

// A section line named like a key leaves that key without a value, which
// counts as missing.
TEST_F(SettingsFileTest, AKeyWithoutValueIsMissing) {
  // The odd lines are added at the end, after the real keys, so the later entry without a value
  // takes the place of the earlier one with a value.
  const std::string path =
      file("odd.voq", golden("VOQ16A") + "[control:input]\n[calibration:num_channels]\n");
  std::string messages;
  const Results r = loadEverything(path, &messages);
  EXPECT_EQ(r.control, VOQ_FAILED);
  EXPECT_EQ(r.calibration, VOQ_FAILED);
  // A sum equal to VOQ_OK means that the three succeeded, given that VOQ_OK is 0.
  EXPECT_EQ(r.setup + r.inputs + r.presets, VOQ_OK);
  EXPECT_EQ(messages,
            refusal("control") + missing("input") + refusal("calibration") + missing("num_channels"));
}

// What a reader must not read is refused at once by every reader, with the
// reason: a FIFO (the reading would wait for a writer), a link to /dev/zero
// (it would never end), a folder, and a file over the bound, by its size: a
// byte over, or a saved file followed by 2 GB of zeros (a sparse file). A
// file at the bound is read.
TEST_F(SettingsFileTest, FilesNotToReadAreRefusedWithTheReason) {
  // Fills the file with comment lines of 100 characters (a semicolon, 98 letters and a line break)
  // while another one fits, then with up to 99 line breaks. The size is then exactly
  // VOQ_FILE_MAX_BYTES, and the settings themselves are unchanged.
  std::string atBound = golden("VOQ16A");
  while (atBound.size() + 100 <= VOQ_FILE_MAX_BYTES) atBound += ";" + std::string(98, 'x') + "\n";
  atBound += std::string(VOQ_FILE_MAX_BYTES - atBound.size(), '\n');
  std::string messages;
  Results r = loadEverything(file("at_bound.voq", atBound), &messages);
  EXPECT_EQ(r.version + r.control + r.setup + r.inputs + r.presets + r.calibration, VOQ_OK) << messages;

  std::vector<std::pair<std::string, const char*>> refusals;
  for (const auto& special : testsupport::specialFiles()) {
    const std::string path = scratch_.path(std::string(special.label) + ".voq");
    ASSERT_TRUE(testsupport::makeSpecialFile(path, special.kind));
    refusals.emplace_back(path, "is not a regular file");
  }
  const std::string zeros = file("zeros.voq", golden("VOQ16A"));
  // Makes the file 2 * 2^30 bytes long. The shift is done in off_t because 2 << 30 does not fit a
  // 32-bit int. The file begins with valid settings, so its size is the one reason to refuse it.
  ASSERT_EQ(truncate(zeros.c_str(), off_t{2} << 30), 0);
  refusals.emplace_back(zeros, "is too large (over 1 MB)");
  // One byte more than the file that was just accepted, which fixes the bound from both sides.
  refusals.emplace_back(file("over.voq", atBound + "\n"), "is too large (over 1 MB)");
  for (const auto& [path, reason] : refusals) {
    SCOPED_TRACE(path);
    // Each of the six readers opens the file for itself and prints both lines, so the pair is
    // expected six times.
    std::string refused;
    for (int reader = 0; reader < 6; ++reader)
      refused += "Error: the file " + std::string(reason) + ".\nError: could not load config file.\n";
    {
      // Limited to the load by the inner braces: if a reader started to wait on a FIFO or to read
      // without end, the guard ends the test run's wait there, and the comparisons after it are
      // outside.
      const testsupport::HangGuard guard("loading " + path);
      r = loadEverything(path, &messages);
    }
    EXPECT_EQ(r.version, VOQ_FAILED);
    EXPECT_EQ(r.control + r.setup + r.inputs + r.presets + r.calibration, 5 * VOQ_FAILED);
    EXPECT_EQ(messages, refused);
  }
}

// One read gives every section from the same bytes: a file replaced after
// it was read leaves what the parsed file gives as it was read.
TEST_F(SettingsFileTest, AParsedFileGivesEverySectionAsRead) {
  Settings first = Settings::defaults(VOQ_MODEL_VOQ16A);
  // The name and the gain below are the marks that tell the first content from the second. They
  // lie in different sections, so a mix of both files would be noticed.
  setName(first.presets.presets[0].name, "FIRST");
  first.calibration.outputs[3].gain_dB = -4.5f;
  const std::string path = scratch_.path("swapped.voq");
  // A second copy of the first content, kept because the other path is overwritten below.
  const std::string kept = scratch_.path("first.voq");
  ASSERT_EQ(first.save(path, VOQ_MODEL_VOQ16A), VOQ_OK);
  ASSERT_EQ(first.save(kept, VOQ_MODEL_VOQ16A), VOQ_OK);
  // The pointer owns the parsed file; the readers below borrow it through get(), so it has to
  // outlive them.
  const base::IniFilePtr parsed(voq_config_file_read(path.c_str()));
  ASSERT_NE(parsed, nullptr);

  Settings second = first;
  setName(second.presets.presets[0].name, "SECOND");
  second.calibration.outputs[3].gain_dB = 2.0f;
  // Replaces the file between reading and loading, which is what the test is about: the loads
  // through parsed must not look at the path again.
  ASSERT_EQ(second.save(path, VOQ_MODEL_VOQ16A), VOQ_OK);

  Settings read;
  int format = 0, model = 0;
  EXPECT_EQ(voq_config_file_read_version(&format, &model, parsed.get()), VOQ_OK);
  EXPECT_EQ(voq_config_file_load_control(&read.control, parsed.get()), VOQ_OK);
  EXPECT_EQ(voq_config_file_load_setup(&read.setup, parsed.get(), VOQ_MODEL_VOQ16A), VOQ_OK);
  EXPECT_EQ(voq_config_file_load_inputs(&read.inputs, parsed.get(), VOQ_MODEL_VOQ16A), VOQ_OK);
  EXPECT_EQ(voq_config_file_load_presets(&read.presets, parsed.get()), VOQ_OK);
  EXPECT_EQ(voq_config_file_load_calibration(&read.calibration, parsed.get(), VOQ_MODEL_VOQ16A), VOQ_OK);
  // The reference is loaded from the kept copy and not taken from first, because the default
  // sliders lose precision when they are saved and would differ in their bytes.
  Settings asFirst;
  EXPECT_EQ(voq_config_load_presets(&asFirst.presets, kept.c_str()), VOQ_OK);
  EXPECT_EQ(voq_config_load_calibration(&asFirst.calibration, kept.c_str(), VOQ_MODEL_VOQ16A), VOQ_OK);
  EXPECT_TRUE(sameBytes(read.presets, asFirst.presets));
  EXPECT_TRUE(sameBytes(read.calibration, asFirst.calibration));
  EXPECT_STREQ(read.presets.presets[0].name, "FIRST");

  Settings now;
  EXPECT_EQ(voq_config_load_presets(&now.presets, path.c_str()), VOQ_OK);
  // Proves that the file really was replaced; without this the checks above could pass on a path
  // that never changed.
  EXPECT_STREQ(now.presets.presets[0].name, "SECOND");
  // No file fails as one that cannot be parsed, without a word.
  CaptureStderr();
  // The file_ readers take a null file as one that could not be read: they fail and print nothing,
  // so a caller can pass on the result of a failed read without checking it first.
  EXPECT_EQ(voq_config_file_load_presets(&now.presets, nullptr), VOQ_FAILED);
  EXPECT_EQ(voq_config_file_read_version(&format, &model, nullptr), VOQ_FAILED);
  EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(SettingsFileTest, AMissingFileCannotBeLoaded) {
  std::string messages;
  const Results r = loadEverything(scratch_.path("absent.voq"), &messages);
  EXPECT_EQ(r.version, VOQ_FAILED);
  EXPECT_EQ(r.control, VOQ_FAILED);
  // Searches for the message and does not compare the whole text, since other lines may stand
  // around it.
  EXPECT_NE(messages.find("Error: could not load config file.\n"), std::string::npos);
}

}  // namespace

namespace {

// Hand edits gone wrong: values replaced by random text, lines dropped.
// Whatever loads is normalised for the model; nothing is read beyond a
// record (the sanitizer build watches).
TEST_F(SettingsFileTest, RandomlyDamagedFilesLoadOnlyNormalisedRecords) {
  const unsigned seed = 2024;
  // Puts the seed into the message of a failure, which is enough to repeat the run.
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  // Made of what numbers, switch words and lists consist of, together with the signs that mean
  // something to the parser (equals, semicolon, hash, brackets) and two bytes outside ASCII.
  // Values built from it are often nearly right, which reaches further into the loaders than plain
  // noise.
  const std::string alphabet = "0123456789 -+.xeONFABLMSRCHIabc\t\xff\x80=;#[]";
  const std::string base = golden("VOQ16A");
  std::vector<std::string> lines;
  // Splits at the line breaks and leaves them out; they are added again when the damaged text is
  // put together.
  for (size_t start = 0, end; (end = base.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(base.substr(start, end - start));

  int loaded = 0;
  for (int round = 0; round < 100; ++round) {
    // Each round starts from the undamaged lines, so the damage does not add up over the rounds.
    std::vector<std::string> damaged = lines;
    for (int edit = 0; edit < 3; ++edit) {
      std::string& line = damaged[random() % damaged.size()];
      // Headers and empty lines have no " = " and are cleared whenever they are picked; a key line
      // is cleared in about one of four cases. Losing a header puts its keys under the section
      // before it, which is a kind of damage worth having here.
      const size_t equals = line.find(" = ");
      if (equals == std::string::npos || random() % 4 == 0) {
        line.clear();
        continue;
      }
      std::string value;
      // Between 0 and 39 characters, so empty values occur too.
      for (unsigned n = random() % 40; n > 0; --n) value += alphabet[random() % alphabet.size()];
      // Keeps the key and the three characters of " = ", so the line still reads as a key with a
      // new value.
      line = line.substr(0, equals + 3) + value;
    }
    std::string text;
    for (const std::string& line : damaged) text += line + "\n";
    const std::string path = file("damaged.voq", text);

    Settings s;
    CaptureStderr();
    const int control = voq_config_load_control(&s.control, path.c_str());
    // A VOQ16A file loaded for VOQ08A, so the conversion of the calibration runs on damaged maps
    // and lists as well.
    const int setup = voq_config_load_setup(&s.setup, path.c_str(), VOQ_MODEL_VOQ08A);
    const int inputs = voq_config_load_inputs(&s.inputs, path.c_str(), VOQ_MODEL_VOQ08A);
    const int presets = voq_config_load_presets(&s.presets, path.c_str());
    const int calibration = voq_config_load_calibration(&s.calibration, path.c_str(), VOQ_MODEL_VOQ08A);
    GetCapturedStderr();
    loaded += (control == VOQ_OK) + (setup == VOQ_OK) + (inputs == VOQ_OK) + (presets == VOQ_OK) +
              (calibration == VOQ_OK);
    // The validators write into this copy, so the loaded record stays as it was for the comparison
    // they make.
    Settings check = s;
    // A section that failed to load is passed over, as its record is not meant for use. For a
    // loaded one the validator has to return 0, meaning that it found nothing left to correct.
    EXPECT_TRUE(control != VOQ_OK || voq_control_validate(&check.control, &s.control) == 0);
    EXPECT_TRUE(setup != VOQ_OK || voq_setup_validate(&check.setup, &s.setup, VOQ_MODEL_VOQ08A) == 0);
    EXPECT_TRUE(inputs != VOQ_OK || voq_inputs_validate(&check.inputs, &s.inputs, VOQ_MAX_PRESETS) == 0);
    EXPECT_TRUE(presets != VOQ_OK || voq_presets_validate(&check.presets, &s.presets) == 0);
    EXPECT_TRUE(calibration != VOQ_OK || voq_calibration_validate(&check.calibration, &s.calibration) == 0);
  }
  // Most damage hits one section and leaves the others loadable.
  EXPECT_GT(loaded, 250);
}

}  // namespace
