/*
 * Drives the device calls against a simulated box and checks both sides: the addresses and bytes
 * that reach the box, in order, and the record that comes back. Tests share the fixture's device
 * and box; open() picks the firmware and in places the model, and a test that opens twice closes
 * the device in between. The firmware decides which values travel; a missing one gives a warning
 * and, on reading, a default. Injected faults show which failures stop a call and that a failed
 * read leaves the caller's record alone.
 */
#include <cstring>
#include <string>
#include <vector>

#include "access_fixture.h"
#include "base/clock.h"

namespace {

using namespace devicetest;
using sim::Fault;
using sim::FaultKind;

// ---- Controls

class ControlAccess : public AccessTest, public testing::WithParamInterface<Firmware> {};

TEST_P(ControlAccess, RoundTrip) {
  open(GetParam());
  const voq_control control{3, -40.0f, 1};
  ASSERT_EQ(voq_set_control(&device, &control), VOQ_OK);
  EXPECT_EQ(writtenAddresses(), (Addresses{{1, 1}, {1, 2}, {1, 5}}));
  EXPECT_EQ(written(1, 1, 1), std::vector<uint8_t>{3});
  // Gain codes go out low byte first: 1120 is 0x0460. The codes in these tests fit 1920 + 20 * dB,
  // here 1920 - 800.
  EXPECT_EQ(written(1, 2, 2), (std::vector<uint8_t>{0x60, 0x04}));  // -40 dB is gain code 1120
  EXPECT_EQ(written(1, 5, 1), std::vector<uint8_t>{1});
  voq_control read;
  ASSERT_EQ(voq_get_control(&device, &read), VOQ_OK);
  EXPECT_TRUE(sameBytes(read, control));
  expectNoViolations();
}

INSTANTIATE_TEST_SUITE_P(Firmware, ControlAccess,
                         testing::Values(kFirmware207, kFirmware301, kFirmware302, kFirmware401),
                         firmwareName);

TEST_F(AccessTest, ControlWithInput16IsNotSent) {
  open(kFirmware401);
  const voq_control control{16, -40.0f, 0};
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_control(&device, &control), VOQ_FAILED); }),
            "Error: Invalid input index (16).\n");
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(AccessTest, InvalidControlReplyLeavesTheRecord) {
  open(kFirmware401);
  box.setValue(1, 1, {}, {16});
  voq_control control{7, -12.5f, 1};
  const voq_control before = control;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_control(&device, &control), VOQ_FAILED); }),
            "Error: Invalid input index (16).\n");
  EXPECT_TRUE(sameBytes(control, before));

  // Now the input is valid and the volume reply is cut short. The record must still hold input 7,
  // not the new 2, so values may be handed over only when the whole read has succeeded.
  box.setValue(1, 1, {}, {2});
  Fault shortVolume = Fault::onAddress(FaultKind::ShortReply, 1, 2);
  shortVolume.length = 3;
  box.injectFault(shortVolume);
  EXPECT_EQ(voq_get_control(&device, &control), VOQ_FAILED);
  EXPECT_TRUE(sameBytes(control, before));
}

// ---- Set-up

// A set-up far from the defaults, in values that survive the wire exactly.
voq_setup sampleSetup() {
  voq_setup s;
  voq_setup_defaults(&s, 4161);
  s.display_brightness = 0.25f;
  s.display_sleep = s.display_osd = s.lock_settings = 1;
  s.output_digital = s.volume_off = s.save_off = 1;
  s.standby_led = 0.4f;
  s.remote_pairing = 1;
  s.remote_id = 77;
  s.measurement_mode = 5;
  s.measurement_flag = 1;
  s.speaker_format.speaker_fmt = 20;
  s.speaker_format.sub = 1;
  // A map has one bit per channel. 0x0081 already holds bit 0, that of its own channel 0; the sub
  // is channel 15, and its 0x0100 reaches the box as 0x8100, with its own bit added.
  s.speaker_format.fl_map = 0x0081;
  s.speaker_format.sub_map = 0x0100;
  s.line_level = 0;
  s.clarity_tuning = 1;
  // Multiples of the steps used on the wire, 5 ms, 0.1 dB and 50 ms, so that nothing is lost by
  // rounding.
  const float er[] = {10, 25, 40, 55}, gain[] = {-1.5f, -2, -2.5f, -3.5f}, rt60[] = {500, 650, 700, 1000};
  for (int b = 0; b < 4; ++b) {
    s.clarity_er_ms[b] = er[b];
    s.clarity_r_gain_dB[b] = gain[b];
    s.clarity_rt60_ms[b] = rt60[b];
  }
  const char* rooms[] = {"LIVING", "KITCHEN", "BED 2", "ATTIC"};
  for (int r = 0; r < 4; ++r) {
    // The whole field is cleared first, because records are later compared byte by byte and
    // leftovers behind the terminator would count.
    std::memset(s.room_name[r], 0, sizeof s.room_name[r]);
    std::strcpy(s.room_name[r], rooms[r]);
    s.room_mute[r] = r % 2;
    s.room_gain_dB[r] = r * 1.5f - 3.5f;
  }
  voq_setup_validate(&s, &s, 4161);
  return s;
}

// What firmware below 3.00 lacks, skipped or filled in alike.
std::string oldClarityAndRooms() {
  std::string text = outdated("clarity tuning on/off.");
  for (int band = 0; band < 4; ++band)
    text += outdated("clarity er.") + outdated("clarity rgain.") + outdated("clarity rtime.");
  for (int room = 0; room < 4; ++room)
    text += outdated("room mute on/off.") + outdated("room gain.") + outdated("room name.");
  return text;
}

struct SetupCase {
  Firmware firmware;
  std::string setWarnings;
  std::string getWarnings;
};

class SetupAccess : public AccessTest, public testing::WithParamInterface<SetupCase> {};

TEST_P(SetupAccess, RoundTripWithTheFirmwaresFeatures) {
  const SetupCase& c = GetParam();
  open(c.firmware);
  // One number for comparing: 2.07 gives 207. Two limits matter below: 300 and up for clarity and
  // rooms, above 301 for output digital, volume off and save off.
  const int v = c.firmware.major * 100 + c.firmware.minor;
  const voq_setup setup = sampleSetup();
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_setup(&device, &setup), VOQ_OK); }), c.setWarnings);
  expectNoViolations();

  // The list is in sending order, and the comparison depends on it: the newer switches sit between
  // {0, 16} and {0, 10}, and save off at {0, 22} closes the sequence.
  Addresses expected = {{0, 0}, {0, 1}, {0, 2}, {0, 16}};
  if (v > 301) expected.insert(expected.end(), {{0, 23}, {0, 21}});
  expected.insert(expected.end(),
                  {{0, 10}, {0, 3}, {0, 4}, {7, 0}, {7, 2}, {7, 2}, {7, 2}, {7, 2}, {7, 2}, {7, 2}, {4, 3}});
  if (v >= 300) {
    for (int i = 0; i < 13; ++i) expected.push_back({2, 19});
    for (int r = 0; r < 4; ++r) expected.insert(expected.end(), {{1, 6}, {1, 7}, {1, 8}});
  }
  if (v > 301) expected.push_back({0, 22});
  EXPECT_EQ(writtenAddresses(), expected);
  EXPECT_EQ(written(0, 0, 1), std::vector<uint8_t>{25});
  EXPECT_EQ(written(0, 10, 2), (std::vector<uint8_t>{80, 0}));
  EXPECT_EQ(written(0, 3, 2), (std::vector<uint8_t>{1, 77}));
  EXPECT_EQ(written(0, 4, 2), (std::vector<uint8_t>{5, 1}));
  EXPECT_EQ(written(7, 0, 2), (std::vector<uint8_t>{20, 1}));
  EXPECT_EQ(written(7, 2, 3, 0), (std::vector<uint8_t>{0, 0x81, 0x00}));
  EXPECT_EQ(written(7, 2, 3, 5), (std::vector<uint8_t>{15, 0x00, 0x81}));
  if (v >= 300) {
    // The switch, then band by band: early reflections, reverb gain and time.
    EXPECT_EQ(written(2, 19, 2, 10), (std::vector<uint8_t>{4, 11}));        // 55 ms
    // The gain is sent in tenths of a dB without its sign: -3.5 becomes 35.
    EXPECT_EQ(written(2, 19, 2, 11), (std::vector<uint8_t>{8, 35}));        // -3.5 dB
    EXPECT_EQ(written(2, 19, 2, 12), (std::vector<uint8_t>{12, 20}));       // 1000 ms
    EXPECT_EQ(written(1, 7, 3, 0), (std::vector<uint8_t>{0, 0x3A, 0x07}));  // -3.5 dB: 1850
    EXPECT_EQ(written(1, 8, 16, 1),
              (std::vector<uint8_t>{1, 'K', 'I', 'T', 'C', 'H', 'E', 'N', 0, 0, 0, 0, 0, 0, 0, 0}));
  }

  voq_setup expectedRead = setup;
  // What the firmware lacks cannot come back as it was set, so the expected record gets the
  // defaults that the get fills in. At 3.01 that concerns these three switches alone; below 3.00
  // clarity and rooms follow.
  if (v <= 301) expectedRead.output_digital = expectedRead.volume_off = expectedRead.save_off = 0;
  if (v < 300) {
    expectedRead.clarity_tuning = 0;
    for (int b = 0; b < 4; ++b) {
      expectedRead.clarity_er_ms[b] = 20;
      expectedRead.clarity_r_gain_dB[b] = -3;
      expectedRead.clarity_rt60_ms[b] = 600;
    }
    for (int r = 0; r < 4; ++r) {
      std::memset(expectedRead.room_name[r], 0, sizeof expectedRead.room_name[r]);
      std::snprintf(expectedRead.room_name[r], 15, "ROOM %d", r + 1);
      expectedRead.room_mute[r] = 0;
      expectedRead.room_gain_dB[r] = 0;
    }
  }
  voq_setup read;
  // A pattern to be overwritten completely: bytes that the get does not write would show up in the
  // comparison.
  std::memset(&read, 0x77, sizeof read);
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_setup(&device, &read), VOQ_OK); }), c.getWarnings);
  EXPECT_TRUE(sameBytes(read, expectedRead));
  expectNoViolations();
}

// On setting, save off is sent last, so its warning stands after those for clarity and rooms; on
// reading, it comes together with the other two, before them.
const std::string kOldDigitalNotSent =
    outdated("output digital (not sent).") + outdated("volume off (not sent).");
const std::string kOldDigitalDefaults = outdated("output digital (set to default).") +
                                        outdated("volume off (set to default).") +
                                        outdated("save off (set to default).");
const std::string kSaveOffNotSent = outdated("save off (not sent).");

INSTANTIATE_TEST_SUITE_P(
    Firmware, SetupAccess,
    testing::Values(SetupCase{kFirmware207, kOldDigitalNotSent + oldClarityAndRooms() + kSaveOffNotSent,
                              kOldDigitalDefaults + oldClarityAndRooms()},
                    SetupCase{kFirmware301, kOldDigitalNotSent + kSaveOffNotSent, kOldDigitalDefaults},
                    SetupCase{kFirmware302, "", ""}, SetupCase{kFirmware401, "", ""}),
    [](const testing::TestParamInfo<SetupCase>& info) {
      return "v" + std::to_string(info.param.firmware.major) + std::to_string(info.param.firmware.minor);
    });

TEST_F(AccessTest, SetupRefusesBadBrightnessBeforeSending) {
  open(kFirmware401);
  voq_setup setup = sampleSetup();
  setup.display_brightness = 1.2f;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_setup(&device, &setup), VOQ_BAD_ARGUMENT); }),
            "Error: invalid screen brightness (1.2).\n");
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(AccessTest, SetupStopsAtAnInvalidMeasurementMode) {
  open(kFirmware401);
  voq_setup setup = sampleSetup();
  setup.measurement_mode = 18;
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_setup(&device, &setup), VOQ_FAILED); }),
            "Error: invalid measurement mode (18).\n");
  // Unlike the brightness, the mode is checked on its way out: the eight writes before it have
  // reached the box and are not undone, and nothing after it is sent.
  EXPECT_EQ(writtenAddresses(),
            (Addresses{{0, 0}, {0, 1}, {0, 2}, {0, 16}, {0, 23}, {0, 21}, {0, 10}, {0, 3}}));
}

TEST_F(AccessTest, SetupFailureSkipsTheRestAndSaveOff) {
  open(kFirmware401);
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 4, 3));
  const voq_setup setup = sampleSetup();
  EXPECT_EQ(voq_set_setup(&device, &setup), VOQ_HID_BAD_REPLY);
  // A refused write is still logged. As {4, 3} is the last entry, clarity, rooms and save off were
  // not tried.
  EXPECT_EQ(writtenAddresses().back(), std::make_pair(4, 3));
}

TEST_F(AccessTest, LineLevelIsHighOnlyForOne) {
  open(kFirmware401);
  voq_setup setup = sampleSetup();
  // Writing and reading treat odd values differently: 2 is sent as 0, whereas 7 from the box reads
  // as 1.
  setup.line_level = 2;
  ASSERT_EQ(voq_set_setup(&device, &setup), VOQ_OK);
  EXPECT_EQ(written(4, 3, 1), std::vector<uint8_t>{0});
  int level = -1;
  box.setValue(4, 3, {}, {7});
  ASSERT_EQ(voq_get_line_level(&device, &level), VOQ_OK);
  EXPECT_EQ(level, 1);
}

// The display OSD and the clarity switch are optional: their failures are
// not errors.
TEST_F(AccessTest, SetupIgnoresOptionalValues) {
  open(kFirmware401);
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 0, 2));
  Fault clarity = Fault::onAddress(FaultKind::Refusal, 2, 19);
  // Limited to one refusal, the fault hits the switch, the first request to {2, 19}; the band
  // values at the same address then pass. The set uses it up, so it is injected anew for the get.
  clarity.times = 1;
  box.injectFault(clarity);
  const voq_setup setup = sampleSetup();
  EXPECT_EQ(voq_set_setup(&device, &setup), VOQ_OK);
  voq_setup read;
  box.injectFault(clarity);
  ASSERT_EQ(voq_get_setup(&device, &read), VOQ_OK);
  EXPECT_EQ(read.display_osd, 0);
  EXPECT_EQ(read.clarity_tuning, 0);
  EXPECT_EQ(read.clarity_er_ms[0], setup.clarity_er_ms[0]);
}

TEST_F(AccessTest, FailedSetupReadLeavesTheRecord) {
  open(kFirmware401);
  voq_setup setup = sampleSetup();
  const voq_setup before = setup;
  // Rooms are read after the clarity bands, so much of the set-up has arrived when this reply
  // comes short; none of it may reach the record.
  Fault roomGain = Fault::onAddress(FaultKind::ShortReply, 1, 7);
  roomGain.length = 4;
  roomGain.from = 3;
  box.injectFault(roomGain);
  EXPECT_EQ(voq_get_setup(&device, &setup), VOQ_FAILED);
  EXPECT_TRUE(sameBytes(setup, before));
}

// ---- Loudspeaker format

TEST_F(AccessTest, SpeakerFormatRoundTripOnEveryModel) {
  for (uint16_t model : {577, 1089, 2113, 4096, 4161}) {
    SCOPED_TRACE(model);
    // Closes the device of the previous round; in the first round it is not open yet, and closing
    // must cope with that.
    voq_close(&device);
    open(kFirmware401, model);
    voq_speaker_format format{};
    format.speaker_fmt = model == 577 ? 0 : 2;
    format.sub = 1;
    format.multi_room = 1;
    format.fl_map = 0xFFFF;
    // The validator may change the full fl_map, so the expected bytes below are taken from the
    // validated record.
    voq_speaker_format_validate(&format, &format, model);
    ASSERT_EQ(voq_set_speaker_format(&device, &format), VOQ_OK);
    // Two flags share the second byte: sub is bit 0 and multi_room bit 1, so both on give 3.
    EXPECT_EQ(written(7, 0, 2),
              (std::vector<uint8_t>{static_cast<uint8_t>(format.speaker_fmt),
                                    static_cast<uint8_t>(format.sub | format.multi_room << 1)}));
    EXPECT_EQ(written(7, 2, 3, 0), (std::vector<uint8_t>{0, static_cast<uint8_t>(format.fl_map),
                                                         static_cast<uint8_t>(format.fl_map >> 8)}));
    voq_speaker_format read;
    ASSERT_EQ(voq_get_speaker_format(&device, &read), VOQ_OK);
    EXPECT_TRUE(sameBytes(read, format));
    expectNoViolations();
  }
}

TEST_F(AccessTest, ChannelMapMustEchoItsChannel) {
  open(kFirmware401);
  Fault otherChannel = Fault::onAddress(FaultKind::ReplaceData, 7, 2);
  // The answer names channel 4 whatever channel was asked for. Asking for 3 fails and leaves the
  // mask at 99; asking for 4 accepts the same bytes.
  otherChannel.data = {4, 0x10, 0x00};
  box.injectFault(otherChannel);
  uint32_t mask = 99;
  EXPECT_EQ(voq_get_channel_map(&device, 3, &mask), VOQ_FAILED);
  EXPECT_EQ(mask, 99u);
  EXPECT_EQ(voq_get_channel_map(&device, 4, &mask), VOQ_OK);
  EXPECT_EQ(mask, 0x10u);
  voq_speaker_format format{};
  format.speaker_fmt = 42;
  const voq_speaker_format before = format;
  EXPECT_EQ(voq_get_speaker_format(&device, &format), VOQ_FAILED);
  EXPECT_TRUE(sameBytes(format, before));
}

TEST_F(AccessTest, DefaultFormatOfTheBoxPerModel) {
  const struct {
    uint16_t model;
    int format, sub;
  } cases[] = {{577, 0, 0}, {1089, 0, 0}, {2113, 11, 1}, {4096, 13, 1}, {4161, 13, 1}};
  for (const auto& c : cases) {
    voq_close(&device);
    open(kFirmware401, c.model);
    voq_speaker_format format;
    ASSERT_EQ(voq_get_speaker_format(&device, &format), VOQ_OK);
    EXPECT_EQ(format.speaker_fmt, c.format);
    EXPECT_EQ(format.sub, c.sub);
    EXPECT_EQ(voq_speaker_format_validate(&format, &format, c.model), 0);
  }
}

// ---- Rooms, save off, ad-hoc values, apply preset

TEST_F(AccessTest, RoomNameSendsOnlyTheName) {
  open(kFirmware401);
  // Bytes after the terminator are not part of the name.
  const char name[16] = {'A', 'B', '\0', 'X', 'Y', 'Z', 'X', 'Y', 'Z', 'X', 'Y', 'Z', 'X', 'Y', 'Z', '\0'};
  ASSERT_EQ(voq_set_room_name(&device, name, 2), VOQ_OK);
  EXPECT_EQ(written(1, 8, 16), (std::vector<uint8_t>{2, 'A', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  // A name in a buffer of its own length is never read beyond.
  const std::string exact = "PORCH";
  ASSERT_EQ(voq_set_room_name(&device, exact.c_str(), 3), VOQ_OK);
  char read[VOQ_ROOM_NAME_SIZE];
  ASSERT_EQ(voq_get_room_name(&device, read, 3), VOQ_OK);
  EXPECT_STREQ(read, "PORCH");
  // Fifteen characters travel whole; fourteen come back.
  ASSERT_EQ(voq_set_room_name(&device, "FIFTEEN CHARS..", 0), VOQ_OK);
  // Fifteen characters fill the name field on the wire and leave no terminator there; the get
  // keeps fourteen and ends them itself.
  ASSERT_EQ(voq_get_room_name(&device, read, 0), VOQ_OK);
  EXPECT_STREQ(read, "FIFTEEN CHARS.");
  expectNoViolations();
}

TEST_F(AccessTest, RoomNameChecks) {
  open(kFirmware401);
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_room_name(&device, "Den", 0), VOQ_FAILED); }),
            "Warning:    invalid room name: 'Den'.\n");
  // Rooms run from 0 to 15. A bad index gives a different result from a bad name.
  EXPECT_EQ(voq_set_room_name(&device, "DEN", 16), VOQ_BAD_ARGUMENT);
  char name[VOQ_ROOM_NAME_SIZE];
  EXPECT_EQ(voq_get_room_name(&device, name, 16), VOQ_BAD_ARGUMENT);
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(AccessTest, RoomNamesOfOldFirmware) {
  open(kFirmware207);
  char name[VOQ_ROOM_NAME_SIZE];
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_room_name(&device, name, 15), VOQ_OK); }),
            outdated("room name."));
  EXPECT_STREQ(name, "ROOM 16");
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_room_name(&device, "DEN", 1), VOQ_OK); }),
            outdated("room name."));
  EXPECT_TRUE(box.requestLog().empty());
}

// The box takes a second to answer save off: one write under the longer
// time-out, not four under the default one.
TEST_F(AccessTest, SaveOffWaitsForTheBox) {
  open(kFirmware302);
  const uint64_t start = base_clock_now_us();
  EXPECT_EQ(voq_set_save_off(&device, 5), VOQ_OK);
  // An exact second can be expected only because the clock is simulated.
  EXPECT_EQ(base_clock_now_us() - start, 1000000u);
  EXPECT_EQ(writtenAddresses(), (Addresses{{0, 22}}));
  EXPECT_EQ(written(0, 22, 1), std::vector<uint8_t>{1});
  // The longer time-out applies to that write alone; afterwards the device is back at 50 ms.
  EXPECT_EQ(device.hid->read_timeout_ms, 50);
  // A refusal still gives VOQ_OK, so the result does not tell whether the box took the value.
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 0, 22));
  EXPECT_EQ(voq_set_save_off(&device, 0), VOQ_OK);

  voq_close(&device);
  open(kFirmware301);
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_save_off(&device, 1), VOQ_OK); }),
            outdated("save off (not sent)."));
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(AccessTest, AdhocRoundTrip) {
  open(kFirmware302);
  const voq_adhoc adhoc{-100.0f, -7.5f};
  ASSERT_EQ(voq_set_adhoc(&device, &adhoc), VOQ_OK);
  // Balance is shifted by 100 to fit an unsigned byte: -100 goes out as 0, and 200 comes back as
  // 100.
  EXPECT_EQ(written(1, 11, 1), std::vector<uint8_t>{0});
  EXPECT_EQ(written(1, 10, 2), (std::vector<uint8_t>{0xEA, 0x06}));  // 1770
  voq_adhoc read{1, 1};
  ASSERT_EQ(voq_get_adhoc(&device, &read), VOQ_OK);
  EXPECT_TRUE(sameBytes(read, adhoc));
  box.setValue(1, 11, {}, {200});
  ASSERT_EQ(voq_get_adhoc(&device, &read), VOQ_OK);
  EXPECT_EQ(read.balance, 100.0f);
  expectNoViolations();
}

TEST_F(AccessTest, AdhocOnOldFirmware) {
  open(kFirmware207);
  const std::string warnings = outdated("adhoc balance.") + outdated("adhoc sub gain.");
  const voq_adhoc adhoc{3.0f, 2.0f};
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_set_adhoc(&device, &adhoc), VOQ_OK); }), warnings);
  voq_adhoc read{5, 5};
  EXPECT_EQ(stderrOf([&] { EXPECT_EQ(voq_get_adhoc(&device, &read), VOQ_OK); }), warnings);
  EXPECT_EQ(read.balance, 0.0f);
  EXPECT_EQ(read.sub_gain_dB, 0.0f);
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(AccessTest, ApplyPreset) {
  open(kFirmware401);
  EXPECT_EQ(voq_apply_preset(&device), VOQ_OK);
  EXPECT_EQ(box.presetApplyCount(), 1);
}

TEST_F(AccessTest, ClosedDeviceFails) {
  // There is no open() here. The control and set-up reads turn the failure into VOQ_FAILED, while
  // setting the control and applying a preset pass on VOQ_HID_IO.
  voq_control control{};
  voq_setup setup = sampleSetup();
  voq_adhoc adhoc{};
  EXPECT_EQ(voq_get_control(&device, &control), VOQ_FAILED);
  EXPECT_EQ(voq_set_control(&device, &control), VOQ_HID_IO);
  EXPECT_EQ(voq_get_setup(&device, &setup), VOQ_FAILED);
  stderrOf([&] { EXPECT_EQ(voq_get_adhoc(&device, &adhoc), VOQ_OK); });  // firmware 0 has none: defaults
  EXPECT_EQ(voq_apply_preset(&device), VOQ_HID_IO);
}

}  // namespace
