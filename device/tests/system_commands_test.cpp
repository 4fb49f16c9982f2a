/*
 * Runs the power, store, restart, network, measurement and bootloader commands against a simulated
 * box. The fixture opens the device before each test; a test then sets the box's persona or
 * injects a fault, issues a command, and checks the result, the box's logs and the clock. Several
 * commands lengthen the read time-out for a while, so their tests also check that it is put back.
 * Elapsed times are compared exactly, which ties them to the number of attempts and the time-out
 * in use.
 */
#include <cstring>
#include <string>

#include "base/clock.h"
#include "box_fixture.h"

namespace {

using sim::Fault;
using sim::FaultKind;

class SystemCommands : public devicetest::BoxTest {
 protected:
  // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a device that
  // did not open.
  void SetUp() override { ASSERT_EQ(voq_open(&device), VOQ_OK); }

  // The default time-out must be back and no saved one may remain on the stack, or later commands
  // would run under the wrong limit.
  void expectTimeOutRestored() {
    EXPECT_EQ(device.hid->read_timeout_ms, 50);
    EXPECT_EQ(device.hid->timeout_stack, nullptr);
  }
};

TEST_F(SystemCommands, PowerStateIsTheRawByte) {
  const struct {
    uint8_t major, minor;
    bool on;
    int state;
  } cases[] = {{2, 6, true, 1}, {2, 7, true, 2}, {4, 0, true, 2}, {4, 0, false, 0}};
  // The same powered-on box reads 1 under firmware 2.6 and 2 from 2.7, so callers must not treat
  // the state as a plain on/off flag.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor) + (c.on ? " on" : " standby"));
    sim::Persona persona = sim::defaultPersona(4161);
    persona.setFirmware(c.major, c.minor);
    persona.poweredOn = c.on;
    box.setPersona(persona);
    int state = -1;
    ASSERT_EQ(voq_get_power_state(&device, &state), VOQ_OK);
    EXPECT_EQ(state, c.state);
  }
}

TEST_F(SystemCommands, PowerStateReadFails) {
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 1, 0));
  int state = -1;
  EXPECT_EQ(voq_get_power_state(&device, &state), VOQ_FAILED);
  // A failed read leaves the caller's variable as it was.
  EXPECT_EQ(state, -1);
}

// The box takes a second to answer a power write: one request under the
// longer time-out, not four under the default one.
TEST_F(SystemCommands, PowerSwitchWaitsForTheSlowReply) {
  sim::Persona persona = box.persona();
  persona.poweredOn = false;
  box.setPersona(persona);
  // Each pair is a time in microseconds and the state from then on: 1 at once, 2 after three
  // seconds.
  box.setPowerOnSequence({{0, 1}, {3000000, 2}});
  box.clearLogs();

  EXPECT_EQ(voq_set_power(&device, 7), 0);
  // The clock is read as an absolute value, so this also requires that opening the device took no
  // time on it.
  EXPECT_EQ(base_clock_now_us(), 1000000u);
  ASSERT_EQ(box.writeLog().size(), 1u);
  // Any non-zero argument is sent as 1; here 7 was passed.
  EXPECT_EQ(box.writeLog()[0].payload[0], 1);
  expectTimeOutRestored();
  int state = -1;
  ASSERT_EQ(voq_get_power_state(&device, &state), VOQ_OK);
  EXPECT_EQ(state, 1);
  // The slow reply already took one second, so two more reach the three-second step.
  base_sleep_ms(2000);
  ASSERT_EQ(voq_get_power_state(&device, &state), VOQ_OK);
  EXPECT_EQ(state, 2);

  EXPECT_EQ(voq_set_power(&device, 0), 0);
  EXPECT_EQ(box.powerState(), 0);
}

TEST_F(SystemCommands, FailedPowerSwitchRestoresTheTimeOut) {
  box.injectFault(Fault::onAddress(FaultKind::NoReply, 1, 0));
  const uint64_t start = base_clock_now_us();
  EXPECT_EQ(voq_set_power(&device, 1), VOQ_HID_IO);
  // Four attempts, each lasting 5.1 seconds, make 20.4 seconds before the command gives up.
  EXPECT_EQ(base_clock_now_us() - start, 4u * 5100000u);
  expectTimeOutRestored();
}

TEST_F(SystemCommands, PermanentStoreWaitsForTheBox) {
  box.clearLogs();
  EXPECT_EQ(voq_save_to_eeprom(&device), 0);
  EXPECT_EQ(box.storeCount(), 1);
  EXPECT_EQ(base_clock_now_us(), 2000000u);
  ASSERT_EQ(box.writeLog().size(), 1u);
  EXPECT_EQ(box.writeLog()[0].group, 0);
  EXPECT_EQ(box.writeLog()[0].index, 24);
  EXPECT_TRUE(box.violationLog().empty());
  expectTimeOutRestored();

  box.injectFault(Fault::onAddress(FaultKind::Refusal, 0, 24));
  // A refusal is still an answer, so it gives VOQ_HID_BAD_REPLY, while silence gives VOQ_HID_IO.
  EXPECT_EQ(voq_save_to_eeprom(&device), VOQ_HID_BAD_REPLY);
  expectTimeOutRestored();
}

TEST_F(SystemCommands, Restart) {
  EXPECT_EQ(voq_reset(&device), 0);
  EXPECT_EQ(box.restartCount(), 1);
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 0, 5));
  EXPECT_EQ(voq_reset(&device), VOQ_HID_BAD_REPLY);
  // The count stays at 1, which shows that the refused request did not restart the box.
  EXPECT_EQ(box.restartCount(), 1);
}

TEST_F(SystemCommands, NetworkInformationIsReordered) {
  sim::Persona persona = box.persona();
  persona.mac = {0x00, 0x1E, 0xC0, 0x4A, 0x10, 0x2B};
  persona.ipv4 = {23, 1, 168, 192};
  persona.networkStatus = 3;
  box.setPersona(persona);
  voq_network_info info{};
  ASSERT_EQ(voq_get_network_info(&device, &info), VOQ_OK);
  const voq_network_info expected{{23, 1, 168, 192}, {0x00, 0x1E, 0xC0, 0x4A, 0x10, 0x2B}, 3};
  EXPECT_EQ(std::memcmp(&info, &expected, sizeof info), 0);

  Fault cut = Fault::onAddress(FaultKind::ShortReply, 1, 4);
  // Ten data bytes cannot hold the four IP bytes, the six MAC bytes and the status, so the read
  // must fail as a whole.
  cut.length = 2 + 10;
  box.injectFault(cut);
  EXPECT_EQ(voq_get_network_info(&device, &info), VOQ_FAILED);
}

TEST_F(SystemCommands, MeasurementMode) {
  ASSERT_EQ(voq_hid_write_u8x2(device.hid, voq_hid_address(0, 4), 17, 1), 0);
  int mode = -1, flag = -1;
  ASSERT_EQ(voq_get_measurement_mode(&device, &mode, &flag), VOQ_OK);
  EXPECT_EQ(mode, 17);
  EXPECT_EQ(flag, 1);

  Fault invalid = Fault::onAddress(FaultKind::ReplaceData, 0, 4);
  // The mode 5 is valid, but the flag 9 is not 0 or 1 and must come out as 1.
  invalid.data = {5, 9};
  invalid.times = 1;
  box.injectFault(invalid);
  ASSERT_EQ(voq_get_measurement_mode(&device, &mode, &flag), VOQ_OK);
  EXPECT_EQ(mode, 5);
  EXPECT_EQ(flag, 1);

  // 17 was accepted above, so 18 tests the first value past the upper limit.
  invalid.data = {18, 0};
  box.injectFault(invalid);
  testing::internal::CaptureStderr();
  EXPECT_EQ(voq_get_measurement_mode(&device, &mode, &flag), VOQ_FAILED);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: invalid measurement mode (18).\n");
}

TEST(CheckName, AcceptsOnlyTheNameAlphabet) {
  const struct {
    const char* name;
    int result;
  } cases[] = {
      {"", VOQ_OK},
      {"LIVING ROOM 2/B", VOQ_OK},
      {"!&*+-./:?|", VOQ_OK},
      {"Living", VOQ_BAD_ARGUMENT},
      {"ROOM_1", VOQ_BAD_ARGUMENT},
      {"TAB\t", VOQ_BAD_ARGUMENT},
      {"\xC3\x84", VOQ_BAD_ARGUMENT},
      {nullptr, VOQ_BAD_ARGUMENT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name ? c.name : "(null)");
    EXPECT_EQ(voq_check_name(c.name), c.result);
  }
}

TEST_F(SystemCommands, BootloaderVersionSwitchesToTheBootloader) {
  uint8_t major = 0, minor = 0;
  ASSERT_EQ(voq_boot_get_version(device.hid, &major, &minor), 0);
  // Asking for the version leaves the handle in bootloader mode, which matters to whatever uses it
  // next.
  EXPECT_EQ(device.hid->mode, VOQ_HID_MODE_BOOTLOADER);
  EXPECT_EQ(major, box.persona().bootloaderMajor);
  EXPECT_EQ(minor, box.persona().bootloaderMinor);

  box.injectFault(Fault::onBootCommand(FaultKind::NoReply, VOQ_BOOT_VERSION));
  EXPECT_EQ(voq_boot_get_version(device.hid, &major, &minor), VOQ_HID_IO);
  // Unlike the power state, the version is reset to 0.0 on failure, so the earlier result does not
  // survive.
  EXPECT_EQ(major, 0);
  EXPECT_EQ(minor, 0);

  // The silent fault would otherwise still be in place when the short reply is tested.
  box.clearFaults();
  Fault wrong = Fault::onBootCommand(FaultKind::ShortReply, VOQ_BOOT_VERSION);
  wrong.length = 2;
  box.injectFault(wrong);
  EXPECT_EQ(voq_boot_get_version(device.hid, &major, &minor), VOQ_HID_BAD_REPLY);
}

// After closing, the commands that read a value return VOQ_FAILED, while those that write pass on
// VOQ_HID_IO.
TEST_F(SystemCommands, ClosedDeviceFailsEveryCommand) {
  voq_close(&device);
  int state = 0, mode = 0, flag = 0;
  voq_network_info info;
  EXPECT_EQ(voq_get_power_state(&device, &state), VOQ_FAILED);
  EXPECT_EQ(voq_set_power(&device, 1), VOQ_HID_IO);
  EXPECT_EQ(voq_reset(&device), VOQ_HID_IO);
  EXPECT_EQ(voq_save_to_eeprom(&device), VOQ_HID_IO);
  EXPECT_EQ(voq_get_network_info(&device, &info), VOQ_FAILED);
  EXPECT_EQ(voq_get_measurement_mode(&device, &mode, &flag), VOQ_FAILED);
}

}  // namespace
