/*
 * Pins the binary layout, the default values and the repair rules of the voq C records. The layout
 * tests fix sizes and offsets, and the default tests fill records, several of them over a junk
 * pattern, to see which bytes get written. The validator suites are tables: the fixture's test
 * builds a default record, and checkValidator applies a case's two edits to it in turn, first to
 * get the input and then the expected result. Results are compared as raw bytes, so an edit must
 * account for each byte that the validator changes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "voq.h"

namespace {

// Models whose defaults must pass their own validators. An unknown code cannot join this list: its
// calibration defaults have 0 channels, which the validator raises to 2 and reports as a change.
const int kKnownModels[] = {VOQ_MODEL_VOQ02A, VOQ_MODEL_VOQ04A, VOQ_MODEL_VOQ08A, VOQ_MODEL_ZUMATIC,
                            VOQ_MODEL_VOQ16A};
// NaN compares false with everything, so a clamp made only of "below minimum" and "above maximum"
// tests would let it through. The cases that use it check that such a field still lands on a
// definite value.
const float kNaN = std::nanf("");

// Compares by memory, not by field. A NaN therefore matches a copy with the same bits, where ==
// would fail, and bytes that belong to no field count as well.
template <typename Record>
bool sameBytes(const Record& a, const Record& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Programs and settings files rely on the documented field order, types and
// sizes: a moved field shows up as a changed offset.
TEST(RecordLayout, FieldOrderAndSizes) {
  EXPECT_EQ(sizeof(voq_control), 12u);
  EXPECT_EQ(offsetof(voq_control, volume_dB), 4u);
  EXPECT_EQ(sizeof(voq_preset), 100u);
  EXPECT_EQ(offsetof(voq_preset, lowcut_Hz), 44u);
  EXPECT_EQ(offsetof(voq_preset, broadcast), 52u);
  EXPECT_EQ(offsetof(voq_preset, orientation), 80u);
  EXPECT_EQ(offsetof(voq_preset, name), 84u);
  // A 4-byte count followed by ten 100-byte presets, 1004 bytes in all.
  EXPECT_EQ(sizeof(voq_presets), 4u + 10u * 100u);
  EXPECT_EQ(sizeof(voq_input), 40u);
  EXPECT_EQ(offsetof(voq_input, delay_ms), 28u);
  EXPECT_EQ(offsetof(voq_inputs, dlna_name), 16u);
  EXPECT_EQ(offsetof(voq_inputs, inputs), 32u);
  EXPECT_EQ(sizeof(voq_inputs), 32u + 16u * 40u);
  EXPECT_EQ(sizeof(voq_eq_cell), 16u);
  // A 16-byte head and ten 16-byte cells make 176 bytes, the stride used for the sixteen outputs
  // in the calibration offsets below.
  EXPECT_EQ(sizeof(voq_output), 16u + 10u * 16u);
  EXPECT_EQ(sizeof(voq_xover), 24u);
  EXPECT_EQ(offsetof(voq_calibration, outputs), 16u);
  EXPECT_EQ(offsetof(voq_calibration, xover), 16u + 16u * 176u);
  // The outputs end at 16 + 2816 = 2832, and the 48 bytes after them hold two 24-byte crossover
  // records, which puts this field at 2880.
  EXPECT_EQ(offsetof(voq_calibration, subsonic_freq_Hz), 16u + 16u * 176u + 48u);
  EXPECT_EQ(sizeof(voq_calibration), 16u + 16u * 176u + 48u + 16u);
  EXPECT_EQ(sizeof(voq_speaker_format), 36u);
  // remote_id at 36 and measurement_mode at 40 leave bytes 37 to 39 unused, the gap that
  // SetupPaddingIsZero looks at.
  EXPECT_EQ(offsetof(voq_setup, remote_id), 36u);
  EXPECT_EQ(offsetof(voq_setup, measurement_mode), 40u);
  EXPECT_EQ(offsetof(voq_setup, speaker_format), 48u);
  EXPECT_EQ(offsetof(voq_setup, clarity_er_ms), 92u);
  EXPECT_EQ(offsetof(voq_setup, room_name), 140u);
  EXPECT_EQ(offsetof(voq_setup, room_mute), 200u);
  EXPECT_EQ(sizeof(voq_setup), 232u);
  EXPECT_EQ(sizeof(voq_adhoc), 8u);
}

// The three padding bytes after remote_id are zero, so set-up records
// compare byte for byte.
TEST(RecordDefaults, SetupPaddingIsZero) {
  voq_setup setup;
  // A non-zero fill makes a padding byte that the defaults function skips show up as 0xAA. On
  // fresh stack memory the test could pass by luck.
  std::memset(&setup, 0xAA, sizeof setup);
  voq_setup_defaults(&setup, VOQ_MODEL_VOQ16A);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&setup);
  for (size_t i = offsetof(voq_setup, remote_id) + 1; i < offsetof(voq_setup, measurement_mode); ++i)
    EXPECT_EQ(bytes[i], 0) << "byte " << i;
}

// Every default record is already legal: its validator changes nothing.
TEST(RecordDefaults, AreValidForEveryModel) {
  for (int model : kKnownModels) {
    SCOPED_TRACE(model);
    // The same record is passed as destination and source, so the validator works in place, and a
    // return of 0 means that nothing needed repair.
    voq_control control;
    voq_control_defaults(&control);
    EXPECT_EQ(voq_control_validate(&control, &control), 0);
    voq_presets presets;
    voq_presets_defaults(&presets);
    EXPECT_EQ(voq_presets_validate(&presets, &presets), 0);
    voq_inputs inputs;
    voq_inputs_defaults(&inputs, model);
    // The last argument is the number of presets an input may refer to. Ten matches the count in
    // the default presets record.
    EXPECT_EQ(voq_inputs_validate(&inputs, &inputs, 10), 0);
    // Zeroed first because voq_calibration_defaults leaves eq_on_gain_dB as it finds it (see
    // PerModel). Without this the validator would be handed an indeterminate value.
    voq_calibration calibration{};
    voq_calibration_defaults(&calibration, model);
    EXPECT_EQ(voq_calibration_validate(&calibration, &calibration), 0);
    voq_setup setup;
    voq_setup_defaults(&setup, model);
    EXPECT_EQ(voq_setup_validate(&setup, &setup, model), 0);
  }
}

// Ties model codes to the defaults that depend on them. The codes are written as numbers, not as
// the VOQ_MODEL constants, so the test does not follow along if a constant is changed. The last
// row, 4097, is the fallback for a code that is not recognised: the name UNKNOWN, no outputs and
// line level 1.
TEST(RecordDefaults, PerModel) {
  const struct {
    int model;
    const char* name;
    uint32_t outputs;
    int lineLevel;
  } cases[] = {{577, "VOQ02A", 2, 0},    {1089, "VOQ04A", 4, 0},  {2113, "VOQ08A", 8, 1},
               {4096, "Zumatic", 16, 1}, {4161, "VOQ16A", 16, 1}, {4097, "UNKNOWN", 0, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    voq_inputs inputs;
    voq_inputs_defaults(&inputs, c.model);
    EXPECT_STREQ(inputs.dlna_name, c.name);
    voq_calibration calibration;
    // Set before the call to show that the defaults function keeps the caller's value here. 2.5
    // has an exact float form, so the plain equality check below is sound.
    calibration.eq_on_gain_dB = 2.5f;
    voq_calibration_defaults(&calibration, c.model);
    EXPECT_EQ(calibration.num_channels, c.outputs);
    EXPECT_EQ(calibration.eq_on_gain_dB, 2.5f);
    voq_setup setup;
    voq_setup_defaults(&setup, c.model);
    EXPECT_EQ(setup.line_level, c.lineLevel);
    EXPECT_EQ(setup.speaker_format.speaker_fmt, 0);
    EXPECT_EQ(setup.speaker_format.fl_map, 1u);
    EXPECT_EQ(setup.speaker_format.fr_map, 2u);
  }
}

TEST(RecordDefaults, ModelNameCopiesLikeStrncpy) {
  char name[8];
  // The fill shows whether the bytes after the name are really written: an untouched byte would
  // still be 'x'.
  std::memset(name, 'x', sizeof name);
  voq_model_name(name, sizeof name, VOQ_MODEL_VOQ16A);
  // Both strings are built with an explicit length, so the comparison covers all eight bytes: six
  // letters and the two zeros that pad the buffer.
  EXPECT_EQ(std::string(name, sizeof name), std::string("VOQ16A\0\0", 8));
  char cut[4];
  voq_model_name(cut, sizeof cut, VOQ_MODEL_ZUMATIC);
  // The name is longer than the buffer, so four letters fill it and no terminator is stored.
  // Callers that need a C string must leave room for one, and here the length has to be passed
  // because there is no zero to stop at.
  EXPECT_EQ(std::string(cut, sizeof cut), "Zuma");
}

TEST(RecordDefaults, Inputs) {
  voq_inputs inputs;
  voq_inputs_defaults(&inputs, VOQ_MODEL_VOQ08A);
  EXPECT_EQ(inputs.num_inputs, 16u);
  EXPECT_EQ(inputs.phono_type, 1);
  // Expected physical input for each named entry. Entries 0 to 8 map to themselves, while 9, 10
  // and 11 jump to 11, 14 and 17, three apart, so an entry's index cannot be used as its physical
  // number.
  const int physical[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 14, 17};
  for (unsigned i = 0; i < 12; ++i) {
    EXPECT_STREQ(inputs.inputs[i].name, voq_input_default_name(i));
    EXPECT_EQ(inputs.inputs[i].physical, physical[i]);
    EXPECT_EQ(inputs.inputs[i].hide, 0);
  }
  // The HDMI entries default to each port's Auto mode.
  EXPECT_STREQ(voq_physical_input_name(static_cast<unsigned>(inputs.inputs[9].physical)),
               "HDMI 2 - 8 Channel (Auto)");
  // Entries from 12 on get a generated name that carries their zero-based index, so the last of
  // the sixteen is INPUT 15.
  EXPECT_STREQ(inputs.inputs[12].name, "INPUT 12");
  EXPECT_STREQ(inputs.inputs[15].name, "INPUT 15");
  EXPECT_EQ(inputs.inputs[15].hide, 1);
  // The name table ends at entry 11. Past it the lookup gives an empty string, so the INPUT names
  // above do not come from this function.
  EXPECT_STREQ(voq_input_default_name(12), "");
}

// The sliders travel as value x 26, so every default slider must be a whole
// number of steps.
TEST(RecordDefaults, Presets) {
  voq_presets presets;
  voq_presets_defaults(&presets);
  EXPECT_EQ(presets.num_presets, 10u);
  const char* names[] = {"STRAIGHT", "CLARITY",  "IMMERSIVE", "NIGHT",    "PRESET 5",
                         "PRESET 6", "PRESET 7", "PRESET 8",  "PRESET 9", "PRESET 10"};
  for (int i = 0; i < 10; ++i) {
    const voq_preset& p = presets.presets[i];
    SCOPED_TRACE(names[i]);
    EXPECT_STREQ(p.name, names[i]);
    // A slider of 0.5 gives 13 steps exactly, but a value such as 1/26 has no exact float form,
    // hence the small tolerance. Multiplying by a double keeps further rounding out of the check.
    for (float slider : {p.center, p.depth_3d, p.immersion_gain, p.clarity, p.dynamic_range})
      EXPECT_NEAR(slider * 26.0, std::round(slider * 26.0), 1e-5);
    // Only the first four presets are visible by default, and the numbered ones start hidden. Of
    // the visible four, STRAIGHT is the one with eq off.
    EXPECT_EQ(p.hide, i >= 4 ? 1 : 0);
    EXPECT_EQ(p.eq, (i >= 1 && i <= 3) ? 1 : 0);
    EXPECT_EQ(p.bass_freq_Hz, 100.0f);
    EXPECT_EQ(p.treble_freq_Hz, 8000.0f);
  }
  const voq_preset& night = presets.presets[3];
  EXPECT_EQ(night.lowcut_Hz, 100.0f);
  EXPECT_EQ(night.center_dB, 6.0f);
  EXPECT_EQ(night.gain_dB, -6.0f);
  EXPECT_FLOAT_EQ(night.dynamic_range, 0.5f);
  EXPECT_EQ(presets.presets[1].center, 0.0f);
}

TEST(RecordDefaults, VersionForOfflineWork) {
  voq_version version;
  // Junk in the whole record, then one real value: the defaults must clear everything except
  // output_count, which has to survive the call.
  std::memset(&version, 0x55, sizeof version);
  version.output_count = 8;
  voq_version_defaults(&version);
  voq_version expected{};
  expected.hardware_revision = 2;
  // 1089 is the VOQ04A code, whose default calibration has 4 outputs. The 8 kept below shows that
  // output_count is not derived from the model code.
  expected.model_code = 1089;
  expected.output_count = 8;
  EXPECT_TRUE(sameBytes(version, expected));
}

// ---- Validators: one table per record. Each case starts from the record's
// defaults, changes it, and names the fields the validator must repair.

template <typename Record>
struct ValidatorCase {
  // Becomes part of the test's name through labelOf, so it must be unique within its suite and use
  // only letters, digits and underscores.
  const char* label;
  // Applied to a copy of the defaults, so it sets only the fields the case is about.
  std::function<void(Record&)> input;
  std::function<void(Record&)> repaired;  // from the input to the expected result
  // Expected return value of the validator. It is a flag and not a count: gainsClamped repairs
  // three fields and still expects 1.
  int changed;
};

// Passed as the name generator to each suite, so a failing case is reported by its label and not
// by its index.
template <typename Record>
std::string labelOf(const testing::TestParamInfo<ValidatorCase<Record>>& info) {
  return info.param.label;
}

// Checks one case: the result, the record, validation in place, and that a
// second validation changes nothing.
template <typename Record, typename Validate>
void checkValidator(const Record& defaults, const ValidatorCase<Record>& c, Validate validate) {
  Record source = defaults;
  c.input(source);
  // The expected record starts from the altered input, not from the defaults. A field that the
  // validator should leave alone therefore has to come through with its altered value.
  Record expected = source;
  c.repaired(expected);
  Record result;
  // Any field the validator forgets to copy to a separate destination keeps this pattern and fails
  // the byte comparison.
  std::memset(&result, 0x5A, sizeof result);
  EXPECT_EQ(validate(&result, &source), c.changed);
  EXPECT_TRUE(sameBytes(result, expected));
  // Passing one record as both arguments catches a validator that writes a field before it has
  // finished reading the source.
  Record inPlace = source;
  EXPECT_EQ(validate(&inPlace, &inPlace), c.changed);
  EXPECT_TRUE(sameBytes(inPlace, expected));
  // A repaired value must itself be legal. This matters where the repair lies outside the normal
  // range: an lfe_gain_dB of -11 becomes -96, which is also below -10 but must be accepted on the
  // second pass.
  EXPECT_EQ(validate(&inPlace, &inPlace), 0);
}

// For cases the validator leaves alone.
constexpr auto none = [](auto&) {};

using ControlCase = ValidatorCase<voq_control>;
// Has no state of its own. It gives the tests a suite name and access to the current case through
// GetParam, as do the other validator fixtures.
class ControlValidation : public testing::TestWithParam<ControlCase> {};

TEST_P(ControlValidation, Clamps) {
  voq_control defaults;
  voq_control_defaults(&defaults);
  checkValidator(defaults, GetParam(), voq_control_validate);
}

// Three kinds of repair appear here. An input beyond 15 is replaced by 4 and not pulled back to
// 15. Volume is clamped, so -95 becomes -80, and NaN goes to that same low end, not the loud one.
// Mute follows the sign: negative gives 0, and a value above 1 gives 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, ControlValidation,
    testing::Values(ControlCase{"input15Kept", [](voq_control& c) { c.input = 15; }, none, 0},
                    ControlCase{"input16BecomesInput4", [](voq_control& c) { c.input = 16; },
                                [](voq_control& c) { c.input = 4; }, 1},
                    ControlCase{"volumeAtBoundsKept", [](voq_control& c) { c.volume_dB = 10.0f; }, none, 0},
                    ControlCase{"volumeClamped", [](voq_control& c) { c.volume_dB = -95.0f; },
                                [](voq_control& c) { c.volume_dB = -80.0f; }, 1},
                    ControlCase{"volumeNaNBecomesLowest", [](voq_control& c) { c.volume_dB = kNaN; },
                                [](voq_control& c) { c.volume_dB = -80.0f; }, 1},
                    ControlCase{"negativeMuteOff", [](voq_control& c) { c.mute = -2; },
                                [](voq_control& c) { c.mute = 0; }, 1},
                    ControlCase{"largeMuteOn", [](voq_control& c) { c.mute = 7; },
                                [](voq_control& c) { c.mute = 1; }, 1}),
    labelOf<voq_control>);

using PresetCase = ValidatorCase<voq_presets>;
class PresetValidation : public testing::TestWithParam<PresetCase> {};

TEST_P(PresetValidation, Clamps) {
  voq_presets defaults;
  voq_presets_defaults(&defaults);
  checkValidator(defaults, GetParam(), voq_presets_validate);
}

// Shortens the cases below. Preset 0 is inside any legal count, since a count of 0 is raised to 1,
// so the validator always looks at it.
voq_preset& first(voq_presets& p) { return p.presets[0]; }

// The low cut has a gap in its range: 0 means off and 20 to 100 is kept, so 19.9 drops to 0
// instead of rising to 20, while 120 comes down to 100. In the name case all 16 bytes are filled
// and only byte 14 becomes zero; byte 15 keeps its 'A', and the byte comparison would notice if it
// were cleared too.
INSTANTIATE_TEST_SUITE_P(
    Cases, PresetValidation,
    testing::Values(PresetCase{"lowcutBelow20Off", [](voq_presets& p) { first(p).lowcut_Hz = 19.9f; },
                               [](voq_presets& p) { first(p).lowcut_Hz = 0.0f; }, 1},
                    PresetCase{"lowcut20Kept", [](voq_presets& p) { first(p).lowcut_Hz = 20.0f; }, none, 0},
                    PresetCase{"lowcutAbove100Clamped", [](voq_presets& p) { first(p).lowcut_Hz = 120.0f; },
                               [](voq_presets& p) { first(p).lowcut_Hz = 100.0f; }, 1},
                    PresetCase{"lowcutNaNOff", [](voq_presets& p) { first(p).lowcut_Hz = kNaN; },
                               [](voq_presets& p) { first(p).lowcut_Hz = 0.0f; }, 1},
                    PresetCase{"sliderNaNZero", [](voq_presets& p) { first(p).clarity = kNaN; },
                               [](voq_presets& p) { first(p).clarity = 0.0f; }, 1},
                    PresetCase{"gainsClamped",
                               [](voq_presets& p) {
                                 first(p).gain_dB = 11.0f;
                                 first(p).bass_gain_dB = -13.0f;
                                 first(p).treble_freq_Hz = 500.0f;
                               },
                               [](voq_presets& p) {
                                 first(p).gain_dB = 10.0f;
                                 first(p).bass_gain_dB = -12.0f;
                                 first(p).treble_freq_Hz = 1000.0f;
                               },
                               1},
                    PresetCase{"switchesToZeroOrOne",
                               [](voq_presets& p) {
                                 first(p).hide = -1;
                                 first(p).broadcast = 3;
                               },
                               [](voq_presets& p) {
                                 first(p).hide = 0;
                                 first(p).broadcast = 1;
                               },
                               1},
                    PresetCase{"orientationUntouched", [](voq_presets& p) { first(p).orientation = 9; }, none,
                               0},
                    PresetCase{"nameCutTo14", [](voq_presets& p) { std::memset(first(p).name, 'A', 16); },
                               [](voq_presets& p) { first(p).name[14] = '\0'; }, 1},
                    PresetCase{"countZeroBecomesOne",
                               [](voq_presets& p) {
                                 p.num_presets = 0;
                                 // The count is repaired to 1 and only presets below that count
                                 // are checked, so this value in preset 1 must come back as it
                                 // was.
                                 p.presets[1].center = 5.0f;
                               },
                               [](voq_presets& p) { p.num_presets = 1; }, 1},
                    PresetCase{"countAbove10Cut", [](voq_presets& p) { p.num_presets = 11; },
                               [](voq_presets& p) { p.num_presets = 10; }, 1},
                    PresetCase{"presetsBeyondCountUntouched",
                               [](voq_presets& p) {
                                 p.num_presets = 2;
                                 // With a count of 2, index 2 is the first preset out of reach. In
                                 // preset 0 a gain above 10 is cut to 10, whereas here 30 stays
                                 // and the result is 0.
                                 p.presets[2].gain_dB = 30.0f;
                               },
                               none, 0}),
    labelOf<voq_presets>);

using InputCase = ValidatorCase<voq_inputs>;
class InputValidation : public testing::TestWithParam<InputCase> {};

TEST_P(InputValidation, ClampsWithFourPresets) {
  voq_inputs defaults;
  voq_inputs_defaults(&defaults, VOQ_MODEL_VOQ16A);
  // The input validator takes a preset count as a third argument, so the lambda fixes it at 4 to
  // fit checkValidator's two-argument call. Valid preset indexes are then 0 to 3.
  checkValidator(defaults, GetParam(),
                 [](voq_inputs* d, const voq_inputs* s) { return voq_inputs_validate(d, s, 4); });
}

// Numbers that select something are replaced by a fixed choice when out of range, on either side:
// physical 20 and -1 both become 4, and phono_type 4 becomes 1. Quantities are clamped to the
// nearer limit instead, as with the delay.
INSTANTIATE_TEST_SUITE_P(
    Cases, InputValidation,
    testing::Values(InputCase{"preset3Kept", [](voq_inputs& in) { in.inputs[0].preset = 3; }, none, 0},
                    InputCase{"preset4Reset", [](voq_inputs& in) { in.inputs[0].preset = 4; },
                              [](voq_inputs& in) { in.inputs[0].preset = 0; }, 1},
                    InputCase{"physical20BecomesCoax1", [](voq_inputs& in) { in.inputs[2].physical = 20; },
                              [](voq_inputs& in) { in.inputs[2].physical = 4; }, 1},
                    InputCase{"negativePhysicalBecomesCoax1",
                              [](voq_inputs& in) { in.inputs[2].physical = -1; },
                              [](voq_inputs& in) { in.inputs[2].physical = 4; }, 1},
                    InputCase{"delayAndGainClamped",
                              [](voq_inputs& in) {
                                in.inputs[1].delay_ms = 300.0f;
                                // NaN has no nearer limit, so the gain takes its lowest value,
                                // -10.
                                in.inputs[1].gain_dB = kNaN;
                              },
                              [](voq_inputs& in) {
                                in.inputs[1].delay_ms = 250.0f;
                                in.inputs[1].gain_dB = -10.0f;
                              },
                              1},
                    InputCase{"hdmiShow5Off", [](voq_inputs& in) { in.inputs[8].hdmi_show = 5; },
                              [](voq_inputs& in) { in.inputs[8].hdmi_show = 0; }, 1},
                    InputCase{"phonoType4BecomesMovingMagnet", [](voq_inputs& in) { in.phono_type = 4; },
                              [](voq_inputs& in) { in.phono_type = 1; }, 1},
                    InputCase{"filterAndUsbClassReset",
                              [](voq_inputs& in) {
                                in.analog_filter = 2;
                                in.usb_audio_class = -1;
                              },
                              [](voq_inputs& in) {
                                in.analog_filter = 0;
                                in.usb_audio_class = 0;
                              },
                              1},
                    InputCase{"networkNameCut", [](voq_inputs& in) { std::memset(in.dlna_name, 'N', 16); },
                              [](voq_inputs& in) { in.dlna_name[14] = '\0'; }, 1},
                    InputCase{"countCut", [](voq_inputs& in) { in.num_inputs = 17; },
                              [](voq_inputs& in) { in.num_inputs = 16; }, 1}),
    labelOf<voq_inputs>);

// With no presets every preset value is kept.
TEST(InputValidationWithoutPresets, KeepsEveryPreset) {
  voq_input input{};
  input.preset = 9;
  EXPECT_EQ(voq_input_validate(&input, &input, 0), 0);
  EXPECT_EQ(input.preset, 9);
  // Index 10 would fit a count of 12, yet it is reset to 0: a record holds at most ten presets, so
  // a larger count does not widen the range.
  input.preset = 10;
  EXPECT_EQ(voq_input_validate(&input, &input, 12), 1);
  EXPECT_EQ(input.preset, 0);
}

using CalibrationValidationCase = ValidatorCase<voq_calibration>;
class CalibrationValidation : public testing::TestWithParam<CalibrationValidationCase> {};

TEST_P(CalibrationValidation, Clamps) {
  // Zeroed for the sake of eq_on_gain_dB, which the defaults call does not set. The record is
  // copied and compared by bytes, so it needs known contents.
  voq_calibration defaults{};
  voq_calibration_defaults(&defaults, VOQ_MODEL_VOQ08A);
  checkValidator(defaults, GetParam(), voq_calibration_validate);
}

// Two fields have an off value apart from their range. lfe_gain_dB is kept from -10 to 0 and
// anything lower becomes -96; subsonic_freq_Hz goes to 0 below 20 and is capped at 100. An
// output's gain has an uneven range, with -20.1 at the bottom and 20 at the top (see
// OnlyTheGivenCells).
INSTANTIATE_TEST_SUITE_P(
    Cases, CalibrationValidation,
    testing::Values(
        CalibrationValidationCase{"oneChannelBecomesTwo", [](voq_calibration& c) { c.num_channels = 1; },
                                  [](voq_calibration& c) { c.num_channels = 2; }, 1},
        CalibrationValidationCase{"noChannelsBecomeTwo", [](voq_calibration& c) { c.num_channels = 0; },
                                  [](voq_calibration& c) { c.num_channels = 2; }, 1},
        CalibrationValidationCase{"cellCountLimited", [](voq_calibration& c) { c.num_eq = 11; },
                                  [](voq_calibration& c) { c.num_eq = 10; }, 1},
        CalibrationValidationCase{"xoverOffKept", [](voq_calibration& c) { c.xover[0].order = 0; }, none, 0},
        CalibrationValidationCase{"xoverOrder7BecomesOrder2",
                                  [](voq_calibration& c) { c.xover[1].order = 7; },
                                  [](voq_calibration& c) { c.xover[1].order = 1; }, 1},
        CalibrationValidationCase{"lfeBelowMinus10Off", [](voq_calibration& c) { c.lfe_gain_dB = -11.0f; },
                                  [](voq_calibration& c) { c.lfe_gain_dB = -96.0f; }, 1},
        CalibrationValidationCase{"lfeMinus10Kept", [](voq_calibration& c) { c.lfe_gain_dB = -10.0f; }, none,
                                  0},
        CalibrationValidationCase{"lfeAbove0Clamped", [](voq_calibration& c) { c.lfe_gain_dB = 3.0f; },
                                  [](voq_calibration& c) { c.lfe_gain_dB = 0.0f; }, 1},
        CalibrationValidationCase{"subsonicBelow20Off",
                                  [](voq_calibration& c) { c.subsonic_freq_Hz = 15.0f; },
                                  [](voq_calibration& c) { c.subsonic_freq_Hz = 0.0f; }, 1},
        CalibrationValidationCase{"subsonicClamped", [](voq_calibration& c) { c.subsonic_freq_Hz = 150.0f; },
                                  [](voq_calibration& c) { c.subsonic_freq_Hz = 100.0f; }, 1},
        CalibrationValidationCase{"subsonicNaNOff", [](voq_calibration& c) { c.subsonic_freq_Hz = kNaN; },
                                  [](voq_calibration& c) { c.subsonic_freq_Hz = 0.0f; }, 1},
        CalibrationValidationCase{"outputGainToLowest",
                                  [](voq_calibration& c) { c.outputs[3].gain_dB = -25.0f; },
                                  [](voq_calibration& c) { c.outputs[3].gain_dB = -20.1f; }, 1},
        CalibrationValidationCase{"cellValuesClamped",
                                  [](voq_calibration& c) {
                                    // Index 9 is the last of an output's ten cells, so this case
                                    // also shows that the check runs through to the end of the
                                    // array.
                                    c.outputs[0].eq[9].type = 33;
                                    c.outputs[0].eq[9].Q = kNaN;
                                    c.outputs[0].eq[9].freq_Hz = 30000.0f;
                                  },
                                  [](voq_calibration& c) {
                                    c.outputs[0].eq[9].type = 0;
                                    c.outputs[0].eq[9].Q = 0.2f;
                                    c.outputs[0].eq[9].freq_Hz = 20000.0f;
                                  },
                                  1},
        CalibrationValidationCase{"cellsBeyondCountUntouched",
                                  [](voq_calibration& c) {
                                    // Only cells 0 to 3 are in use now, so the bad type in cell 4
                                    // is neither repaired nor reported.
                                    c.num_eq = 4;
                                    c.outputs[0].eq[4].type = 40;
                                  },
                                  none, 0},
        CalibrationValidationCase{"outputsBeyondChannelsUntouched",
                                  [](voq_calibration& c) { c.outputs[15].spk_size = 1; }, none, 0}),
    labelOf<voq_calibration>);

TEST(CalibrationValidationSub, SixteenthOutputMustBeLarge) {
  voq_calibration calibration{};
  voq_calibration_defaults(&calibration, VOQ_MODEL_VOQ16A);
  // Output 15 is in use here because this model has 16 channels, so the value is forced back to 0.
  // The suite above sets the same field on an 8-channel record, where it lies beyond num_channels
  // and stays.
  calibration.outputs[15].spk_size = 1;
  // Capturing has to begin before the validator runs, since the warning is written during that
  // call. GetCapturedStderr ends the capture and returns the text, which is compared whole,
  // newline included.
  testing::internal::CaptureStderr();
  EXPECT_EQ(voq_calibration_validate(&calibration, &calibration), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Warning:    SUB output must be set to LARGE, overwriting (1).\n");
  EXPECT_EQ(calibration.outputs[15].spk_size, 0);
}

TEST(OutputValidation, OnlyTheGivenCells) {
  voq_output output{};
  output.gain_dB = 21.0f;
  output.polarity = 2;
  output.eq[1].type = 33;
  output.eq[2].type = 33;
  // The count of 2 covers cells 0 and 1, so the same bad type is repaired in cell 1 and kept in
  // cell 2. A polarity of 2 goes to 0, unlike mute, where a value above 1 becomes 1.
  EXPECT_EQ(voq_output_validate(&output, &output, 2), 1);
  EXPECT_EQ(output.gain_dB, 20.0f);
  EXPECT_EQ(output.polarity, 0);
  EXPECT_EQ(output.eq[1].type, 0);
  EXPECT_EQ(output.eq[2].type, 33);
}

using SetupValidationCase = ValidatorCase<voq_setup>;
class SetupValidation : public testing::TestWithParam<SetupValidationCase> {};

// The set-up validator also needs the model. The lambda passes the one used for the defaults, so a
// case that alters nothing illegal is expected to return 0.
TEST_P(SetupValidation, Clamps) {
  voq_setup defaults;
  voq_setup_defaults(&defaults, VOQ_MODEL_VOQ08A);
  checkValidator(defaults, GetParam(),
                 [](voq_setup* d, const voq_setup* s) { return voq_setup_validate(d, s, VOQ_MODEL_VOQ08A); });
}

// Brightness with NaN falls to 0, but standby_led has a floor above zero, so 0.01 is raised to
// 0.025. Modes up to 17 are kept, and 18 goes to 0 instead of back to 17. The speaker format is
// judged for the model passed in, and 13 is turned into 0 for this one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetupValidation,
    testing::Values(
        SetupValidationCase{"brightnessNaNDark", [](voq_setup& s) { s.display_brightness = kNaN; },
                            [](voq_setup& s) { s.display_brightness = 0.0f; }, 1},
        SetupValidationCase{"standbyLightRaised", [](voq_setup& s) { s.standby_led = 0.01f; },
                            [](voq_setup& s) { s.standby_led = 0.025f; }, 1},
        SetupValidationCase{"measurementMode17Kept", [](voq_setup& s) { s.measurement_mode = 17; }, none, 0},
        SetupValidationCase{"measurementMode18Off", [](voq_setup& s) { s.measurement_mode = 18; },
                            [](voq_setup& s) { s.measurement_mode = 0; }, 1},
        SetupValidationCase{"negativeMeasurementFlagOff", [](voq_setup& s) { s.measurement_flag = -1; },
                            [](voq_setup& s) { s.measurement_flag = 0; }, 1},
        SetupValidationCase{"lineLevel2Normal", [](voq_setup& s) { s.line_level = 2; },
                            [](voq_setup& s) { s.line_level = 0; }, 1},
        SetupValidationCase{"unclampedFieldsKept",
                            [](voq_setup& s) {
                              // These three fields are copied without a range check. The NaN has
                              // to survive bit for bit, which only a byte comparison can confirm.
                              s.output_digital = 5;
                              s.clarity_rt60_ms[2] = kNaN;
                              s.room_gain_dB[0] = 99.0f;
                            },
                            none, 0},
        SetupValidationCase{"roomNameCut", [](voq_setup& s) { std::memset(s.room_name[1], 'R', 15); },
                            [](voq_setup& s) { s.room_name[1][14] = '\0'; }, 1},
        SetupValidationCase{"formatNormalisedForTheModel",
                            [](voq_setup& s) { s.speaker_format.speaker_fmt = 13; },
                            [](voq_setup& s) { s.speaker_format.speaker_fmt = 0; }, 1}),
    labelOf<voq_setup>);

}  // namespace
