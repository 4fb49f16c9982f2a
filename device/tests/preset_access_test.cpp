/*
 * Tests the calls that read and write presets and inputs, against a simulated box that plays
 * different firmware versions and hardware revisions. A typical test opens the box, calls a
 * setter, compares the logged writes with an expected list of group and index pairs in order, then
 * reads the record back and compares it byte for byte. Since whole records are compared, padding
 * and unused name bytes count too. Sample records start from zeros or the library's defaults, and
 * box.clearLogs() separates one step from the next. Warnings and errors are compared as exact
 * stderr text.
 */
#include <cstring>
#include <string>
#include <vector>

#include "access_fixture.h"
#include "base/clock.h"
#include "testsupport/bad_utf8.h"

namespace {

using namespace devicetest;
using sim::Fault;
using sim::FaultKind;

// Makes versions comparable as one number, 2.07 as 207 and 4.0 as 400. The patch level is left
// out, so no firmware rule here can depend on it.
int number(const Firmware& f) { return f.major * 100 + f.minor; }

// ---- Presets

// A preset far from the defaults, in values that survive the wire exactly.
voq_preset samplePreset() {
  // Zeroing the record first matters, because sameBytes later compares it whole, including the
  // name's unused bytes.
  voq_preset p{};
  p.bmgt = p.trim = p.immersive_audio = p.hide = 1;
  // These levels travel as whole steps of 1/26, so 20 / 26 is sent as 20 and comes back as the
  // same float. A value between two steps would be rounded and fail the comparison.
  p.center = 20 / 26.0f;
  p.depth_3d = 5 / 26.0f;
  p.immersion_gain = 1.0f;
  p.clarity = 7 / 26.0f;
  p.dynamic_range = 13 / 26.0f;
  p.lowcut_Hz = 60;
  p.center_dB = 2.5f;
  p.broadcast = p.wide_stereo = 1;
  p.gain_dB = -3;
  p.bass_gain_dB = 4.5f;
  p.bass_freq_Hz = 120;
  p.treble_gain_dB = -2;
  p.treble_freq_Hz = 9000;
  p.orientation = 3;
  // Fourteen characters, two more than firmware up to 2.03 takes, so the test also sees the name
  // being cut.
  std::strcpy(p.name, "CINEMA NIGHT 2");
  return p;
}

class PresetAccess : public AccessTest, public testing::WithParamInterface<Firmware> {};

// Preset 2 is the current input's preset, so writing it applies it.
TEST_P(PresetAccess, RoundTripWithTheFirmwaresFields) {
  const int v = number(GetParam());
  open(GetParam());
  // The argument 8 is the input and the value 2 its preset.
  box.setValue(3, 6, {8}, {2});
  const voq_preset preset = samplePreset();

  std::string warnings;
  // The list is built in the order in which the writes must arrive, because the comparison below
  // is ordered. A field moved within voq_set_preset has to move here as well.
  Addresses sent = {{2, 10}, {2, 4}, {2, 1}, {2, 0}};
  // Adds either the address to the expected writes or a warning to the expected stderr text, so a
  // field the firmware lacks must be skipped aloud and the call still return VOQ_OK.
  auto gated = [&](bool present, std::pair<int, int> address, const char* feature) {
    if (present)
      sent.push_back(address);
    else
      warnings += outdated(std::string(feature) + " (not sent).");
  };
  gated(v > 204, {2, 17}, "clarity");
  gated(v > 206, {2, 18}, "dynamic range");
  gated(v >= 400, {2, 22}, "lowcut in presets");
  gated(v >= 400, {2, 23}, "center gain in presets");
  sent.insert(sent.end(), {{2, 12}, {2, 5}});
  gated(v > 301, {2, 21}, "preset gain");
  sent.insert(sent.end(), {{2, 6}, {2, 7}, {2, 8}, {2, 9}});
  gated(v > 203, {2, 16}, "orientation");
  sent.insert(sent.end(), {{2, 11}, {2, 14}});

  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_preset(&device, &preset, 2), VOQ_OK); }), warnings);
  EXPECT_EQ(writtenAddresses(), sent);
  EXPECT_EQ(box.presetApplyCount(), 1);
  EXPECT_EQ(written(2, 10, 2), (Bytes{2, 0x8D}));
  EXPECT_EQ(written(2, 4, 2), (Bytes{2, 20}));
  // Gains are sent as 1920 + 20 per dB, low byte first: 4.5 dB gives 1920 + 90 = 2010 = 0x07DA.
  EXPECT_EQ(written(2, 6, 3), (Bytes{2, 0xDA, 0x07}));  // +4.5 dB: 2010
  EXPECT_EQ(written(2, 9, 3), (Bytes{2, 0x28, 0x23}));  // 9000 Hz
  if (v > 203)
    EXPECT_EQ(written(2, 11, 17),
              (Bytes{2, 'C', 'I', 'N', 'E', 'M', 'A', ' ', 'N', 'I', 'G', 'H', 'T', ' ', '2', 0, 0}));
  else
    EXPECT_EQ(written(2, 11, 17),
              (Bytes{2, 'C', 'I', 'N', 'E', 'M', 'A', ' ', 'N', 'I', 'G', 'H', 'T', 0, 0, 0, 0}));
  expectNoViolations();

  // What the firmware cannot hold reads back as a default: 0 for most of these fields, but 1 for
  // the dynamic range. Only the low cut, the centre gain and the preset gain are announced with a
  // warning on reading; the others change silently.
  voq_preset expected = preset;
  std::string readWarnings;
  if (v <= 204) expected.clarity = 0;
  if (v <= 206) expected.dynamic_range = 1;
  if (v < 400) {
    expected.lowcut_Hz = expected.center_dB = 0;
    readWarnings += outdated("lowcut in presets (set to default).") +
                    outdated("center gain in presets (set to default).");
  }
  if (v <= 301) {
    // Broadcast is written on each firmware here, yet up to 3.01 it reads back as 0, together with
    // the preset gain.
    expected.broadcast = 0;
    expected.gain_dB = 0;
    readWarnings += outdated("preset gain (set to default).");
  }
  if (v <= 203) {
    expected.orientation = 0;
    // Characters 13 and 14 of the name, which firmware up to 2.03 does not keep.
    expected.name[12] = expected.name[13] = 0;
  }
  voq_preset read;
  // A pattern instead of zeros, so that a byte voq_get_preset leaves unwritten fails the
  // comparison.
  std::memset(&read, 0x33, sizeof read);
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_preset(&device, &read, 2), VOQ_OK); }), readWarnings);
  EXPECT_TRUE(sameBytes(read, expected));
  expectNoViolations();
}

// The versions lie on both sides of the firmware limits used above: 2.03 and 2.05 for orientation
// and clarity, 2.05 and 2.07 for the dynamic range, 3.01 and 3.02 for the preset gain, 3.02 and
// 4.00 for the two newest fields.
INSTANTIATE_TEST_SUITE_P(Firmware, PresetAccess,
                         testing::Values(kFirmware203, kFirmware205, kFirmware207, kFirmware300, kFirmware301,
                                         kFirmware302, kFirmware400),
                         firmwareName);

// The box starts from the library's defaults: reading them back whole is
// what the library wrote into the persona.
TEST_F(AccessTest, PresetTableReadsBackTheDefaults) {
  open(Firmware{4, 0, 0});
  voq_presets read;
  ASSERT_EQ(voq_get_presets(&device, &read), VOQ_OK);
  voq_presets defaults;
  voq_presets_defaults(&defaults);
  EXPECT_TRUE(sameBytes(read, defaults));
  box.clearLogs();
  ASSERT_EQ(voq_set_presets(&device, &defaults), VOQ_OK);
  EXPECT_EQ(box.presetApplyCount(), 1);  // the first preset belongs to the current input
  expectNoViolations();
}

TEST_F(AccessTest, PresetCountAboveTenFails) {
  open(Firmware{4, 0, 0});
  // The box now reports 11 presets, one more than the table holds. The count must be refused
  // before entries are stored, so the caller's table keeps its bytes.
  box.setValue(2, 13, {}, {11});
  voq_presets presets;
  voq_presets_defaults(&presets);
  const voq_presets before = presets;
  EXPECT_EQ(voq_get_presets(&device, &presets), VOQ_FAILED);
  EXPECT_TRUE(sameBytes(presets, before));
  presets.num_presets = 11;
  EXPECT_EQ(voq_set_presets(&device, &presets), VOQ_FAILED);
  // A count of zero is valid and sends nothing. The write log was not cleared in between, so the
  // last check also shows that the refused table of 11 sent nothing.
  presets.num_presets = 0;
  EXPECT_EQ(voq_set_presets(&device, &presets), VOQ_OK);
  EXPECT_TRUE(box.writeLog().empty());
}

TEST_F(AccessTest, FailedPresetReadLeavesTheRecord) {
  open(Firmware{4, 0, 0});
  Fault treble = Fault::onAddress(FaultKind::ShortReply, 2, 9);
  // Four bytes are two of echoed address and two of data, too few for this read. One failed field
  // fails the whole preset, and the caller's record must not be left half filled.
  treble.length = 4;
  box.injectFault(treble);
  voq_preset preset = samplePreset();
  const voq_preset before = preset;
  EXPECT_EQ(voq_get_preset(&device, &preset, 1), VOQ_FAILED);
  EXPECT_TRUE(sameBytes(preset, before));
  // Presets are numbered 0 to 9, so 10 is the first index refused.
  EXPECT_EQ(voq_get_preset(&device, &preset, 10), VOQ_BAD_ARGUMENT);
}

TEST_F(AccessTest, PresetNames) {
  open(Firmware{4, 0, 0});
  // Fifteen characters are one too many, and like a bad index this is a bad argument without a
  // message. Lower-case letters give VOQ_FAILED and name the text. In all three cases nothing may
  // reach the box.
  EXPECT_EQ(voq_set_preset_name(&device, "FIFTEEN CHARS..", 1), VOQ_BAD_ARGUMENT);
  EXPECT_EQ(voq_set_preset_name(&device, "MOVIE", 10), VOQ_BAD_ARGUMENT);
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_preset_name(&device, "Movie", 1), VOQ_FAILED); }),
            "Error: invalid preset name (1) 'Movie'.\n");
  EXPECT_TRUE(box.requestLog().empty());
  // The bytes behind the first terminator must not be sent; the box gets zeros in their place.
  const char name[16] = {'A', 'B', '\0', 'X', 'Y', 'Z', 'X', 'Y', 'Z', 'X', 'Y', 'Z', 'X', 'Y', 'Z', '\0'};
  ASSERT_EQ(voq_set_preset_name(&device, name, 4), VOQ_OK);
  EXPECT_EQ(written(2, 11, 16), (Bytes{4, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  expectNoViolations();
}

// Names the box reports whose bytes are not well-formed UTF-8, in each
// record that holds one: each bad byte reads as '?', so the programs show
// them safely.
TEST_F(AccessTest, NamesThatAreNotUtf8ReadWithEachBadByteAsAQuestionMark) {
  open(Firmware{4, 0, 0});
  std::vector<testsupport::BadUtf8> rows = testsupport::badUtf8Table();
  // E2 82 begins a three-byte character whose last byte is missing. The expected name has a single
  // question mark for the pair.
  rows.push_back({"cutAtTheEndOfTheField", "ABCDEFGHIJKLM\xE2\x82", "ABCDEFGHIJKLM?"});
  for (const testsupport::BadUtf8& row : rows) {
    SCOPED_TRACE(row.label);
    Bytes bytes(row.bytes.begin(), row.bytes.end());
    // Padded with zeros to the full field, so nothing of the preceding row's name remains in the
    // box.
    bytes.resize(VOQ_NAME_SIZE, 0);
    box.setValue(2, 11, {3}, bytes);  // preset 4
    box.setValue(1, 8, {1}, bytes);   // room 2
    box.setValue(3, 0, {2}, bytes);   // input 3
    box.setValue(3, 10, {}, bytes);   // the network name
    char name[VOQ_NAME_SIZE] = {};
    ASSERT_EQ(voq_get_preset_name(&device, name, 3), VOQ_OK);
    EXPECT_EQ(std::string(name), row.repaired);
    char room[VOQ_ROOM_NAME_SIZE] = {};
    ASSERT_EQ(voq_get_room_name(&device, room, 1), VOQ_OK);
    EXPECT_EQ(std::string(room), row.repaired);
    // Each name is read by every call that returns it, the single input as well as the whole list,
    // since both have to repair it.
    voq_input input{};
    ASSERT_EQ(voq_get_input(&device, &input, 2), VOQ_OK);
    EXPECT_EQ(std::string(input.name), row.repaired);
    voq_inputs inputs{};
    ASSERT_EQ(voq_get_inputs(&device, &inputs), VOQ_OK);
    EXPECT_EQ(std::string(inputs.dlna_name), row.repaired);
    EXPECT_EQ(std::string(inputs.inputs[2].name), row.repaired);
  }
}

// One row of the table below: a setter, the address it writes, and how firmware decides whether
// the value is sent. A since of 0 means that the field is sent on each version tested, so its
// feature text stays empty.
struct FieldSetter {
  const char* label;
  int (*set)(voq_device*, unsigned index);
  int group, index;
  int since;            // firmware from which the field is sent
  const char* feature;  // its warning below
  Bytes value;          // the value bytes sent for preset 3
};

class PresetFieldSetter : public AccessTest, public testing::WithParamInterface<FieldSetter> {};

TEST_P(PresetFieldSetter, SendsOrSkipsByFirmware) {
  const FieldSetter& f = GetParam();
  for (const Firmware firmware : {kFirmware203, kFirmware205, kFirmware207, kFirmware302, kFirmware400}) {
    SCOPED_TRACE(firmware.text());
    // The firmware is taken up when the device is opened, so each version needs its own open.
    voq_close(&device);
    open(firmware);
    EXPECT_EQ(f.set(&device, 10), VOQ_BAD_ARGUMENT);  // the index is checked first
    const bool sent = number(firmware) >= f.since;
    const std::string warning = sent ? "" : outdated(std::string(f.feature) + " (not sent).");
    // A field the firmware lacks is not an error for the caller: the setter returns VOQ_OK, prints
    // the warning and sends nothing.
    EXPECT_EQ(stderrOf([&] { EXPECT_EQ(f.set(&device, 3), VOQ_OK); }), warning);
    // The write starts with the preset's index, followed by the value bytes of the row.
    Bytes expected = {3};
    expected.insert(expected.end(), f.value.begin(), f.value.end());
    if (sent) {
      EXPECT_EQ(writtenAddresses(), (Addresses{{f.group, f.index}}));
      EXPECT_EQ(written(f.group, f.index, expected.size()), expected);
    } else {
      EXPECT_TRUE(box.requestLog().empty());
    }
    expectNoViolations();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fields, PresetFieldSetter,
    testing::Values(
        FieldSetter{"flags",
                    [](voq_device* d, unsigned i) { return voq_set_preset_flags(d, i, 1, 1, 0, 0, 1, 1); },
                    2,
                    10,
                    0,
                    "",
                    {0x93}},
        FieldSetter{"center",
                    [](voq_device* d, unsigned i) { return voq_set_preset_center(d, i, 0.5f); },
                    2,
                    4,
                    0,
                    "",
                    {13}},
        FieldSetter{"depth",
                    [](voq_device* d, unsigned i) { return voq_set_preset_depth(d, i, 1.0f); },
                    2,
                    1,
                    0,
                    "",
                    {26}},
        FieldSetter{"immersion",
                    [](voq_device* d, unsigned i) { return voq_set_preset_immersion(d, i, 0.1f); },
                    2,
                    0,
                    0,
                    "",
                    {3}},
        FieldSetter{"clarity",
                    [](voq_device* d, unsigned i) { return voq_set_preset_clarity(d, i, 0.25f); },
                    2,
                    17,
                    205,
                    "clarity",
                    {7}},
        FieldSetter{"dynamicRange",
                    [](voq_device* d, unsigned i) { return voq_set_preset_dynamic_range(d, i, 0.75f); },
                    2,
                    18,
                    207,
                    "dynamic range",
                    {20}},
        FieldSetter{"lowcut",
                    [](voq_device* d, unsigned i) { return voq_set_preset_lowcut(d, i, 80.4f); },
                    2,
                    22,
                    400,
                    "lowcut in presets",
                    {80, 0}},
        FieldSetter{"centerGain",
                    [](voq_device* d, unsigned i) { return voq_set_preset_center_gain(d, i, -1.0f); },
                    2,
                    23,
                    400,
                    "center gain in presets",
                    {0x6C, 0x07}},
        FieldSetter{"gain",
                    [](voq_device* d, unsigned i) { return voq_set_preset_gain(d, i, 6.0f); },
                    2,
                    21,
                    302,
                    "preset gain",
                    {0xF8, 0x07}},
        FieldSetter{"bassGain",
                    [](voq_device* d, unsigned i) { return voq_set_preset_bass_gain(d, i, -12.0f); },
                    2,
                    6,
                    0,
                    "",
                    {0x90, 0x06}},
        FieldSetter{"bassFreq",
                    [](voq_device* d, unsigned i) { return voq_set_preset_bass_freq(d, i, 1000.0f); },
                    2,
                    7,
                    0,
                    "",
                    {0xE8, 0x03}},
        FieldSetter{"trebleGain",
                    [](voq_device* d, unsigned i) { return voq_set_preset_treble_gain(d, i, 12.0f); },
                    2,
                    8,
                    0,
                    "",
                    {0x70, 0x08}},
        FieldSetter{"trebleFreq",
                    [](voq_device* d, unsigned i) { return voq_set_preset_treble_freq(d, i, 20000.0f); },
                    2,
                    9,
                    0,
                    "",
                    {0x20, 0x4E}},
        FieldSetter{"broadcast",
                    [](voq_device* d, unsigned i) { return voq_set_preset_broadcast(d, 5, i); },
                    2,
                    12,
                    0,
                    "",
                    {1}},
        FieldSetter{"wideStereo",
                    [](voq_device* d, unsigned i) { return voq_set_preset_wide_stereo(d, 1, i); },
                    2,
                    5,
                    0,
                    "",
                    {1}},
        FieldSetter{"orientation",
                    [](voq_device* d, unsigned i) { return voq_set_preset_orientation(d, 4, i); },
                    2,
                    16,
                    204,
                    "orientation",
                    {4}},
        FieldSetter{"orientationBeyond4",
                    [](voq_device* d, unsigned i) { return voq_set_preset_orientation(d, 9, i); },
                    2,
                    16,
                    204,
                    "orientation",
                    {0}}),
    [](const testing::TestParamInfo<FieldSetter>& info) { return std::string(info.param.label); });

TEST_F(AccessTest, ApplyPresetOnlyWhenActive) {
  open(Firmware{4, 0, 0});
  // Address (1, 1) holds the current input, here 5, and (3, 6) with argument 5 the preset of that
  // input, here 3. Preset 2 is therefore not in use, and asking for it succeeds without a write.
  box.setValue(1, 1, {}, {5});
  box.setValue(3, 6, {5}, {3});
  EXPECT_EQ(voq_apply_preset_if_active(&device, 2), VOQ_OK);
  EXPECT_TRUE(box.writeLog().empty());
  EXPECT_EQ(voq_apply_preset_if_active(&device, 3), VOQ_OK);
  EXPECT_EQ(box.presetApplyCount(), 1);

  // Both indexes come from the box and are checked before use: a preset of 10 and an input of 16
  // are each one past the last valid value. The apply count must stay at the 1 from above.
  box.setValue(3, 6, {5}, {10});
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_apply_preset_if_active(&device, 3), VOQ_FAILED); }),
            "Error: invalid preset index (5 -> 10).\n");
  box.setValue(1, 1, {}, {16});
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_apply_preset_if_active(&device, 3), VOQ_FAILED); }),
            "Error: Invalid input index (16).\n");
  EXPECT_EQ(box.presetApplyCount(), 1);
}

// ---- Inputs

voq_inputs sampleInputs() {
  voq_inputs in;
  // Entries beyond the three in use keep the library's defaults, which is also what the box holds
  // for them; InputAccess relies on this when it compares all 16.
  voq_inputs_defaults(&in, 4161);
  in.num_inputs = 3;
  in.phono_type = 2;
  in.analog_filter = 1;
  in.usb_audio_class = 1;
  std::strcpy(in.dlna_name, "DEN PLAYER");
  voq_input& tv = in.inputs[2];
  // Clears the whole default name first, since strcpy would leave its remaining characters behind
  // the terminator and the later byte comparison would fail.
  std::memset(tv.name, 0, sizeof tv.name);
  std::strcpy(tv.name, "TV");
  tv.physical = 13;
  tv.hide = 1;
  tv.preset = 9;
  tv.delay_ms = 120;
  // Above the 10 dB that firmware up to 2.06 accepts, so the round trip shows the limit at work.
  tv.gain_dB = 15;
  tv.hdmi_show = 4;
  return in;
}

class InputAccess : public AccessTest, public testing::WithParamInterface<Firmware> {};

TEST_P(InputAccess, RoundTrip) {
  const int v = number(GetParam());
  open(GetParam());
  const voq_inputs inputs = sampleInputs();
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_inputs(&device, &inputs), VOQ_OK); }), "");
  // The settings of the whole list go first, then seven fields for each input in use: 4 + 3 * 7 =
  // 25 writes.
  Addresses expected = {{3, 8}, {3, 11}, {3, 9}, {3, 10}};
  for (int i = 0; i < 3; ++i)
    expected.insert(expected.end(), {{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}});
  EXPECT_EQ(writtenAddresses(), expected);
  EXPECT_EQ(written(3, 8, 1), Bytes{2});
  EXPECT_EQ(written(3, 11, 2), (Bytes{0, 1}));
  EXPECT_EQ(written(3, 10, 15), (Bytes{'D', 'E', 'N', ' ', 'P', 'L', 'A', 'Y', 'E', 'R', 0, 0, 0, 0, 0}));
  // The last argument picks the third write to this address, the one for input 2.
  EXPECT_EQ(written(3, 5, 2, 2), (Bytes{2, 13}));
  // Input gains above +10 dB came with firmware 2.07.
  EXPECT_EQ(written(3, 2, 3, 2), v > 206 ? (Bytes{2, 0xAC, 0x08}) : (Bytes{2, 0x48, 0x08}));
  expectNoViolations();

  // The box holds 16 entries; the count it reports stays 16.
  voq_inputs expectedRead = inputs;
  expectedRead.num_inputs = 16;
  // The limited gain is what the box stored, so it is also what comes back.
  if (v <= 206) expectedRead.inputs[2].gain_dB = 10;
  voq_inputs read;
  ASSERT_EQ(voq_get_inputs(&device, &read), VOQ_OK);
  EXPECT_TRUE(sameBytes(read, expectedRead));
}

INSTANTIATE_TEST_SUITE_P(Firmware, InputAccess,
                         testing::Values(kFirmware203, kFirmware207, kFirmware302, kFirmware400),
                         firmwareName);

// Fields before a refused one are sent.
TEST_F(AccessTest, InputFieldChecks) {
  open(Firmware{4, 0, 0});
  voq_inputs in = sampleInputs();
  voq_input input = in.inputs[2];
  // The input map is checked only when its turn comes, after the first five fields have been sent.
  // A refused value thus leaves the input partly updated in the box; the call does not undo the
  // earlier writes.
  input.physical = 20;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_input(&device, &input, 2), VOQ_FAILED); }),
            "Error: invalid input map (2 -> 20).\n");
  EXPECT_EQ(writtenAddresses(), (Addresses{{3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}}));

  box.clearLogs();
  input = in.inputs[2];
  // The preset is the seventh field, so six writes precede its refusal. This one returns
  // VOQ_BAD_ARGUMENT, while a bad input map returns VOQ_FAILED.
  input.preset = 10;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_input(&device, &input, 2), VOQ_BAD_ARGUMENT); }),
            "Error: invalid preset index (2 -> 10).\n");
  EXPECT_EQ(writtenAddresses().size(), 6u);

  box.clearLogs();
  input = in.inputs[2];
  // The delay follows directly after the name, so only the name has been sent.
  input.delay_ms = -1;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_input(&device, &input, 2), VOQ_BAD_ARGUMENT); }),
            "Error: negative delay (-1.0 ms) on virtual input (2).\n");
  EXPECT_EQ(writtenAddresses(), (Addresses{{3, 0}}));

  box.clearLogs();
  input = in.inputs[2];
  // The name is the first field, so with a bad one nothing goes out. The empty log below covers
  // the index of 16 as well, one past the last input.
  std::strcpy(input.name, "tv");
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_input(&device, &input, 2), VOQ_FAILED); }),
            "Warning:    invalid input name: 'tv'.\n");
  EXPECT_EQ(voq_set_input(&device, &in.inputs[0], 16), VOQ_BAD_ARGUMENT);
  EXPECT_TRUE(box.requestLog().empty());
  expectNoViolations();
}

TEST_F(AccessTest, InputListChecks) {
  open(Firmware{4, 0, 0});
  voq_inputs in = sampleInputs();
  // The phono type at (3, 8) is sent before the filter is checked, so it is already in the box
  // when the call fails.
  in.analog_filter = 3;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_inputs(&device, &in), VOQ_BAD_ARGUMENT); }),
            "Error: invalid input filter type (3).\n");
  EXPECT_EQ(writtenAddresses(), (Addresses{{3, 8}}));
  in = sampleInputs();
  in.num_inputs = 17;
  EXPECT_EQ(voq_set_inputs(&device, &in), VOQ_FAILED);
  in = sampleInputs();
  std::strcpy(in.dlna_name, "den_player");
  box.clearLogs();
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_inputs(&device, &in), VOQ_FAILED); }),
            "Warning:    invalid DLNA name: 'den_player'.\n");
  // The network name is the last of the four list settings. Its refusal comes after the other
  // three were sent, and before the first input.
  EXPECT_EQ(writtenAddresses(), (Addresses{{3, 8}, {3, 11}, {3, 9}}));
  // The type comes first and the input index second; index 0 is accepted and 1 is not. 0x103 is
  // judged by its low byte, 3, which is also the number in the message.
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_analog_filter(&device, 1, 1), VOQ_BAD_ARGUMENT); }),
            "Error: invalid input index for filter type (1).\n");
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_analog_filter(&device, 0x103, 0), VOQ_BAD_ARGUMENT); }),
            "Error: invalid input filter type (3).\n");
  box.clearLogs();
  EXPECT_EQ(voq_set_analog_filter(&device, 0x102, 0), VOQ_OK);  // only the low byte counts
  EXPECT_EQ(written(3, 11, 2), (Bytes{0, 2}));
  // The class is a flag on the wire: 7 is sent as 1.
  EXPECT_EQ(voq_set_usb_audio_class(&device, 7), VOQ_OK);
  EXPECT_EQ(written(3, 9, 1), Bytes{1});
  expectNoViolations();
}

TEST_F(AccessTest, NetworkNameSendsOnlyTheName) {
  open(Firmware{4, 0, 0});
  // JUNK stands behind the terminator and must not reach the box, where it would fill the rest of
  // the 15-byte field.
  const char name[16] = {'N', 'A', 'S', '\0', 'J', 'U', 'N', 'K', 'J', 'U', 'N', 'K', 'J', 'U', 'N', '\0'};
  ASSERT_EQ(voq_set_dlna_name(&device, name), VOQ_OK);
  EXPECT_EQ(written(3, 10, 15), (Bytes{'N', 'A', 'S', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  const std::string exact = "STUDIO";
  ASSERT_EQ(voq_set_dlna_name(&device, exact.c_str()), VOQ_OK);
  // The refused name must leave the one before it in place, which the read below confirms.
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_dlna_name(&device, "nas"), VOQ_FAILED); }),
            "Warning:    invalid DLNA name: 'nas'.\n");
  voq_inputs read;
  ASSERT_EQ(voq_get_inputs(&device, &read), VOQ_OK);
  EXPECT_STREQ(read.dlna_name, "STUDIO");
  expectNoViolations();
}

// The phono type waits for the slower reply of the box under a 100 ms
// time-out; prototype and MK2 boxes get types 2 and 3 as 0.
TEST_F(AccessTest, PhonoTypeByHardwareRevision) {
  const struct {
    uint8_t revision;
    int type;
    uint8_t sent;
  } cases[] = {{0, 3, 0}, {1, 2, 0}, {1, 1, 1}, {2, 3, 3}, {2, 2, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.revision) + " " + std::to_string(c.type));
    voq_close(&device);
    sim::Persona persona = sim::defaultPersona(4161);
    persona.hardwareRevision = c.revision;
    open(persona);
    EXPECT_EQ(voq_set_phono_type(&device, c.type), VOQ_OK);
    EXPECT_EQ(writtenAddresses(), (Addresses{{3, 8}}));
    EXPECT_EQ(written(3, 8, 1), Bytes{c.sent});
    // The longer time-out must be taken back after the call, or later requests would keep waiting
    // by it.
    EXPECT_EQ(device.hid->read_timeout_ms, 50);
    expectNoViolations();
  }
}

// The hardware revision is read again before the phono type; a failed read
// keeps the version the device record held.
TEST_F(AccessTest, FailedVersionRefreshKeepsTheVersion) {
  sim::Persona persona = sim::defaultPersona(2113);
  persona.setFirmware(2, 7);
  persona.hardwareRevision = 1;
  open(persona);
  const voq_version before = device.version;
  Fault lost = Fault::onAddress(FaultKind::NoReply, 0, 6);
  // The planted loss stays active until clearFaults, so each version read in between goes
  // unanswered, including the one within voq_set_inputs.
  box.injectFault(lost);
  EXPECT_EQ(voq_set_phono_type(&device, 3), VOQ_OK);
  // With the refresh lost, the revision read at opening, 1, still decides, so type 3 is sent as 0.
  EXPECT_EQ(written(3, 8, 1), Bytes{0});
  voq_inputs inputs = sampleInputs();
  ASSERT_EQ(voq_set_inputs(&device, &inputs), VOQ_OK);
  EXPECT_TRUE(sameBytes(device.version, before));
  EXPECT_EQ(device.version.output_count, 8);
  // Still firmware 2.07: input gains up to +20 dB, preset names of 14
  // characters.
  EXPECT_EQ(written(3, 2, 3, 2), (Bytes{2, 0xAC, 0x08}));
  box.clearLogs();
  ASSERT_EQ(voq_set_preset_name(&device, "FOURTEEN CHARS", 0), VOQ_OK);
  EXPECT_EQ(written(2, 11, 16),
            (Bytes{0, 'F', 'O', 'U', 'R', 'T', 'E', 'E', 'N', ' ', 'C', 'H', 'A', 'R', 'S', 0}));
  expectNoViolations();

  // A successful read takes the new revision.
  box.clearFaults();
  persona.hardwareRevision = 2;
  box.setPersona(persona);
  EXPECT_EQ(voq_set_phono_type(&device, 3), VOQ_OK);
  // The output count is checked again, because taking over the new revision must not disturb the
  // other fields of the version record.
  EXPECT_EQ(device.version.hardware_revision, 2);
  EXPECT_EQ(device.version.output_count, 8);
}

// One value planted in the box and the outcome expected from voq_get_inputs. The arguments are the
// bytes that pick the entry, such as the input's index, and stay empty for a value that exists
// once.
struct InvalidInputValue {
  const char* label;
  int group, index;
  Bytes arguments, value;
  int result;
  const char* error;
};

class InvalidInputReply : public AccessTest, public testing::WithParamInterface<InvalidInputValue> {};

TEST_P(InvalidInputReply, FailsAndLeavesTheRecord) {
  const InvalidInputValue& c = GetParam();
  open(Firmware{4, 0, 0});
  box.setValue(c.group, c.index, c.arguments, c.value);
  voq_inputs inputs = sampleInputs();
  const voq_inputs before = inputs;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_inputs(&device, &inputs), c.result); }), c.error);
  // The planted entries are inputs 6, 7 and 15, so good ones come before them. None of those may
  // show in the caller's record when the call fails.
  EXPECT_TRUE(sameBytes(inputs, before));
}

// A count of 17 exceeds the 16 inputs and fails without a message. The other rows name the input
// and the value in theirs.
INSTANTIATE_TEST_SUITE_P(
    Values, InvalidInputReply,
    testing::Values(
        InvalidInputValue{"count17", 3, 7, {}, {17}, VOQ_FAILED, ""},
        InvalidInputValue{"hdmiShow5", 3, 4, {6}, {5}, VOQ_FAILED, "Error: invalid default hdmi (6 -> 5).\n"},
        InvalidInputValue{"physical20", 3, 5, {7}, {20}, VOQ_FAILED, "Error: invalid input map (7 -> 20).\n"},
        InvalidInputValue{
            "preset10", 3, 6, {15}, {10}, VOQ_FAILED, "Error: invalid preset index (15 -> 10).\n"}),
    [](const testing::TestParamInfo<InvalidInputValue>& info) { return std::string(info.param.label); });

TEST_F(AccessTest, AnalogFilterReadChecks) {
  open(Firmware{4, 0, 0});
  // A 2 held by the box reads as 0 without failing the call, while the 1 in InputAccess comes back
  // unchanged.
  box.setValue(3, 11, {0}, {2});
  voq_inputs read;
  ASSERT_EQ(voq_get_inputs(&device, &read), VOQ_OK);
  EXPECT_EQ(read.analog_filter, 0);
  Fault echo = Fault::onAddress(FaultKind::ReplaceData, 3, 11);
  // The first data byte repeats the index that was asked for. The request was for 0 and the reply
  // says 1, so it must be refused even though the filter value behind it is a valid one.
  echo.data = {1, 1};
  box.injectFault(echo);
  const voq_inputs before = read;
  EXPECT_EQ(voq_get_inputs(&device, &read), VOQ_BAD_ARGUMENT);
  EXPECT_TRUE(sameBytes(read, before));
}

}  // namespace
