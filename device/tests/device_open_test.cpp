/*
 * Tests how voq_open identifies a box and what it leaves in the device record. A test shapes the
 * simulated box through its persona, presence, access rights or faults, opens it, and compares the
 * version record with one built from the persona. After a failed open or a close the record must
 * be all zero, and the tests that open repeatedly reuse it in that state. The HID counters show
 * whether the HID library was released as often as it was set up.
 */
#include <cstring>
#include <string>

#include "box_fixture.h"

namespace {

using devicetest::BoxTest;
using sim::Fault;
using sim::FaultKind;

using DeviceOpen = BoxTest;

bool isZero(const voq_device& device) {
  // Static storage starts with its padding zeroed too, so memcmp can compare the whole record.
  static const voq_device zero{};
  return std::memcmp(&device, &zero, sizeof zero) == 0;
}

// The record the library should build from a persona, written out field by
// field from the persona rather than from the wire.
voq_version expectedVersion(const sim::Persona& p, int outputs) {
  voq_version v{};
  v.bootloader_major = p.bootloaderMajor;
  v.bootloader_minor = p.bootloaderMinor;
  v.firmware_major = p.firmwareMajor;
  v.firmware_minor = p.firmwareMinor;
  // 2.99 gives 299 and expects patch 0; 3.0 gives 300 and expects the persona's patch.
  v.firmware_patch = p.firmwareMajor * 100 + p.firmwareMinor >= 300 ? p.firmwarePatch : 0;
  v.dsp_major = p.dspMajor;
  v.dsp_minor = p.dspMinor;
  v.hdmi_hardware = p.hdmiHardware;
  v.hdmi_firmware_major = p.hdmiFirmwareMajor;
  v.hdmi_firmware_minor = p.hdmiFirmwareMinor;
  // Only the newer layout carries these bytes; for the older one they stay zero.
  if (p.layout == sim::VersionLayout::Newer) std::memcpy(v.reserved, p.reserved.data(), 6);
  v.nmr_major = p.nmrMajor;
  v.nmr_minor = p.nmrMinor;
  v.nmr_build1 = p.nmrBuild1;
  v.nmr_build2 = p.nmrBuild2;
  v.hardware_revision = p.hardwareRevision;
  v.hardware_flags = p.aesOutput ? 0x80 : 0;
  v.model_code = p.modelCode;
  v.output_count = outputs;
  return v;
}

void expectVersion(const voq_version& actual, const voq_version& expected) {
  EXPECT_EQ(std::memcmp(&actual, &expected, sizeof expected), 0)
      << "firmware " << int(actual.firmware_major) << "." << int(actual.firmware_minor) << "."
      << int(actual.firmware_patch) << " model " << actual.model_code << " outputs " << actual.output_count
      << " nmr " << actual.nmr_build1 << "/" << actual.nmr_build2;
}

TEST_F(DeviceOpen, IdentifiesEveryModelInBothLayouts) {
  const struct {
    uint16_t code;
    int outputs;
  } models[] = {{577, 2}, {1089, 4}, {2113, 8}, {4096, 16}, {4161, 16}};
  // Runs on across both layouts, so the ten opens cycle through revisions 0, 1 and 2.
  int revision = 0;
  for (const auto layout : {sim::VersionLayout::Newer, sim::VersionLayout::Older}) {
    for (const auto& model : models) {
      SCOPED_TRACE(std::to_string(model.code) + (layout == sim::VersionLayout::Newer ? " newer" : " older"));
      sim::Persona persona = sim::defaultPersona(model.code);
      persona.layout = layout;
      persona.reserved = {1, 2, 3, 4, 5, 6};
      persona.hardwareRevision = static_cast<uint8_t>(revision++ % 3);
      persona.aesOutput = model.code == 4161;
      // Each build number has two different bytes, so a swapped byte order would show in the
      // comparison.
      persona.nmrBuild1 = 0x1234;
      persona.nmrBuild2 = 0xBEEF;
      box.setPersona(persona);
      ASSERT_EQ(voq_open(&device), VOQ_OK);
      EXPECT_EQ(device.hid->mode, VOQ_HID_MODE_APPLICATION);
      expectVersion(device.version, expectedVersion(persona, model.outputs));
      voq_close(&device);
      // Closing clears the record, which the next round opens again.
      EXPECT_TRUE(isZero(device));
    }
  }
}

TEST_F(DeviceOpen, NewerLayoutWinsWhenBothPlacesHoldAModelCode) {
  sim::Persona persona = sim::defaultPersona(1089);
  // 577 is itself a valid code, that of the two-output model. If the wrong place were taken, the
  // box would come out as model 577 with 2 outputs instead of 1089 with 4.
  persona.nmrBuild2 = 577;  // bytes 17..18 of the newer layout
  box.setPersona(persona);
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  EXPECT_EQ(device.version.model_code, 1089);
  EXPECT_EQ(device.version.nmr_build2, 577);
  EXPECT_EQ(device.version.output_count, 4);
}

TEST_F(DeviceOpen, PatchCountsFromFirmware300) {
  const struct {
    uint8_t major, minor;
    sim::VersionLayout layout;
    uint8_t patch;
  } cases[] = {
      {2, 99, sim::VersionLayout::Newer, 0},
      {3, 0, sim::VersionLayout::Newer, 7},
      {2, 99, sim::VersionLayout::Older, 0},
      {3, 0, sim::VersionLayout::Older, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
    sim::Persona persona = sim::defaultPersona(4161);
    persona.setFirmware(c.major, c.minor, 7);
    persona.layout = c.layout;
    box.setPersona(persona);
    ASSERT_EQ(voq_open(&device), VOQ_OK);
    EXPECT_EQ(device.version.firmware_patch, c.patch);
    voq_close(&device);
  }
}

TEST_F(DeviceOpen, UnknownModelCodeFailsWithTheErrorText) {
  // 4097 is one above the known code 4096, so a code must match exactly.
  box.setPersona(sim::defaultPersona(4097));
  testing::internal::CaptureStderr();
  EXPECT_EQ(voq_open(&device), VOQ_FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: could not determine VOQ model.\n");
  EXPECT_TRUE(isZero(device));
  // A failed open must give back the HID library it set up.
  const auto counters = box.hidCounters();
  EXPECT_EQ(counters.inits, counters.exits);
}

// 19 data bytes are the least the older layout needs; the patch byte after
// them then counts as 0.
TEST_F(DeviceOpen, ShortVersionRecord) {
  sim::Persona persona = sim::defaultPersona(2113);
  persona.setFirmware(3, 2, 5);
  persona.layout = sim::VersionLayout::Older;
  box.setPersona(persona);
  Fault cut = Fault::onAddress(FaultKind::ShortReply, 0, 6);
  // Two bytes before the data count towards the length, so 2 + 18 leaves the record one byte
  // short. With times = 1 the fault is spent on a single reply, which is why it is injected again
  // for the second open.
  cut.length = 2 + 18;
  cut.times = 1;
  box.injectFault(cut);
  testing::internal::CaptureStderr();
  EXPECT_EQ(voq_open(&device), VOQ_FAILED);
  // Unlike an unknown model code, a short reply fails without any text.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(isZero(device));

  cut.length = 2 + 19;
  box.injectFault(cut);
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  EXPECT_EQ(device.version.model_code, 2113);
  EXPECT_EQ(device.version.firmware_minor, 2);
  EXPECT_EQ(device.version.firmware_patch, 0);
}

TEST_F(DeviceOpen, BootloaderOnlyBoxOpensWithModelZero) {
  box.setPresence(sim::Presence::Bootloader);
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  EXPECT_EQ(device.hid->mode, VOQ_HID_MODE_BOOTLOADER);
  // Only the bootloader version is known in this mode; model code, output count and the other
  // fields stay zero.
  voq_version expected{};
  expected.bootloader_major = box.persona().bootloaderMajor;
  expected.bootloader_minor = box.persona().bootloaderMinor;
  expectVersion(device.version, expected);
  // Opening must not switch the box over to its application.
  EXPECT_EQ(box.personality(), sim::Personality::Bootloader);
}

TEST_F(DeviceOpen, BootloaderThatDoesNotAnswerFailsTheOpen) {
  box.setPresence(sim::Presence::Bootloader);
  box.injectFault(Fault::onBootCommand(FaultKind::NoReply, VOQ_BOOT_VERSION));
  EXPECT_EQ(voq_open(&device), VOQ_FAILED);
  EXPECT_TRUE(isZero(device));
}

TEST_F(DeviceOpen, NoBoxLeavesTheRecordZero) {
  box.setPresence(sim::Presence::Absent);
  // The leftover value shows that voq_open clears the record even when it finds no box.
  device.version.model_code = 99;
  EXPECT_EQ(voq_open(&device), VOQ_FAILED);
  EXPECT_TRUE(isZero(device));
  const auto counters = box.hidCounters();
  EXPECT_EQ(counters.inits, 1);
  EXPECT_EQ(counters.exits, 1);
}

// Only a box the bus lists but that does not open is blamed on access rights.
TEST_F(DeviceOpen, ListedBoxThatDoesNotOpenSaysWhy) {
  const std::string permission = "no permission to open the VOQ device; install the udev rule, see README\n";
  const struct {
    const char* name;
    sim::Presence presence;
    bool denied;
    std::string stderrText;
  } cases[] = {
      {"application denied", sim::Presence::Application, true, permission},
      {"bootloader denied", sim::Presence::Bootloader, true, permission},
      {"absent", sim::Presence::Absent, false, ""},
      {"absent and denied", sim::Presence::Absent, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    box.setPresence(c.presence);
    box.setAccessDenied(c.denied);
    testing::internal::CaptureStderr();
    EXPECT_EQ(voq_open(&device), VOQ_FAILED);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.stderrText);
    EXPECT_TRUE(isZero(device));
  }
  const auto counters = box.hidCounters();
  // None of the four attempts above may count as an open.
  EXPECT_EQ(counters.opens, 0);
  EXPECT_EQ(counters.inits, counters.exits);

  // The same record opens once access is granted, with nothing left over from the failures.
  box.setPresence(sim::Presence::Application);
  box.setAccessDenied(false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(voq_open(&device), VOQ_OK);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(DeviceOpen, ReadVersionFailureLeavesTheDestination) {
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  // Changing the persona after the open makes the next version read meet the unknown model code 12
  // while the device stays open.
  box.setPersona(sim::defaultPersona(12));
  voq_version version;
  std::memset(&version, 0xA5, sizeof version);
  const voq_version before = version;
  // Captured only to keep the expected error text out of the test output.
  testing::internal::CaptureStderr();
  EXPECT_EQ(voq_read_version(&device, &version), VOQ_FAILED);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::memcmp(&version, &before, sizeof version), 0);
}

TEST(DeviceOpenArguments, MissingRecord) {
  // A missing record is an argument error for voq_open, while voq_close must simply return.
  EXPECT_EQ(voq_open(nullptr), VOQ_BAD_ARGUMENT);
  voq_close(nullptr);
}

}  // namespace
