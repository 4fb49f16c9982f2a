/*
 * Exchanges raw reports with the simulated box and checks its replies, logs and timing. The
 * fixture puts the box behind the HID backend table and opens it under the application ID; ask()
 * then does one write and one read. Time is virtual, so sleeps and time-outs cost no real time and
 * time stamps can be compared exactly. The tests without the fixture cover model defaults, model
 * names and a box installed for the library's own open call.
 */
#include "sim/box.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "base/clock.h"
#include "sim/clock.h"
#include "voq.h"

namespace {

using sim::Fault;
using sim::FaultKind;

// Byte 0 stays 0, the report ID hidapi wants in front when a device has no numbered reports. The
// payload may have at most 62 bytes, since std::copy does not check the room left.
std::array<unsigned char, 65> report(uint8_t command, uint8_t index, std::vector<uint8_t> payload = {}) {
  std::array<unsigned char, 65> bytes{};
  bytes[1] = command;
  bytes[2] = index;
  std::copy(payload.begin(), payload.end(), bytes.begin() + 3);
  return bytes;
}

// Replies carry no report ID, so the command is at 0. The zero padding makes a comparison cover
// the unused tail too.
std::vector<uint8_t> reply64(std::vector<uint8_t> bytes) {
  bytes.resize(64, 0);
  return bytes;
}

// Talks to the box through the raw backend table, as hidapi would.
class BoxWire : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the backend is still installed for the close. The
  // handle is null when the last open failed.
  ~BoxWire() override {
    if (handle) hid().close(handle);
  }

  static const voq_hid_backend& hid() { return *voq_hid_get_backend(); }

  voq_hid_device* open(unsigned short productId) { return hid().open(VOQ_USB_VENDOR_ID, productId, nullptr); }

  // Sends one report and returns the reply (empty when none came in 50 ms).
  std::vector<uint8_t> ask(const std::array<unsigned char, 65>& bytes) {
    EXPECT_EQ(hid().write(handle, bytes.data(), bytes.size()), 65);
    std::vector<uint8_t> reply(64);
    const int length = hid().read_timeout(handle, reply.data(), reply.size(), 50);
    // A time-out (0) and an error (-1) both end as an empty vector, so [0] may be used only where
    // an answer is due.
    reply.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return reply;
  }

  // The order matters: the clock is in place before the box exists, and the backend before handle
  // is opened through it. Destruction runs the other way round.
  sim::VirtualClockScope clock;
  sim::Box box;
  sim::BoxBackendScope backend{box};
  voq_hid_device* handle = open(VOQ_USB_APPLICATION_PRODUCT_ID);
};

TEST_F(BoxWire, VersionRecordInBothLayouts) {
  sim::Persona p = sim::defaultPersona(2113);
  p.setFirmware(3, 9, 4);
  p.dspMajor = 5;
  p.dspMinor = 1;
  p.hdmiHardware = 0x2C;
  p.hdmiFirmwareMajor = 0x46;
  p.hdmiFirmwareMinor = 0x51;
  p.reserved = {9, 8, 7, 6, 5, 4};
  p.nmrMajor = 2;
  p.nmrMinor = 3;
  p.nmrBuild1 = 0x0102;
  p.nmrBuild2 = 0x0304;
  p.bootloaderMajor = 1;
  p.bootloaderMinor = 5;
  p.hardwareRevision = 1;
  p.aesOutput = true;
  box.setPersona(p);
  // Two-byte numbers go low byte first: 0x0102 as 2, 1 and model 2113 (0x0841) as 0x41, 0x08. The
  // third firmware number, 4, ends the record.
  EXPECT_EQ(ask(report(0x00, 6)), reply64({0x00, 6, 3, 9, 5, 1, 0x2C, 0x46, 0x51, 9, 8,    7,    6,    5,
                                           4,    2, 3, 2, 1, 4, 3,    1,    5,    1, 0x80, 0x41, 0x08, 4}));

  // The older layout lacks just the six reserved bytes; what follows them moves up.
  p.layout = sim::VersionLayout::Older;
  box.setPersona(p);
  EXPECT_EQ(ask(report(0x00, 6)),
            reply64({0x00, 6, 3, 9, 5, 1, 0x2C, 0x46, 0x51, 2, 3, 2, 1, 4, 3, 1, 5, 1, 0x80, 0x41, 0x08, 4}));
}

TEST_F(BoxWire, UnknownAddressIsRefusedAndLogged) {
  // 0x45 is a write (0x40) to group 5. A refusal sends the command back with bit 7 set, hence
  // 0xC5.
  const auto reply = ask(report(0x45, 9, {1}));
  ASSERT_EQ(reply.size(), 64u);
  EXPECT_EQ(reply[0], 0xC5);
  EXPECT_EQ(reply[1], 9);
  const auto violations = box.violationLog();
  ASSERT_EQ(violations.size(), 1u);
  EXPECT_EQ(violations[0].text, "write of unknown address (5,9) on firmware 400");

  EXPECT_EQ(ask(report(0x00, 5))[0], 0x80);  // restart is write-only
  EXPECT_EQ(ask(report(0x86, 6))[0], 0x86);  // bit 7 set in the request
  // The reply to 0x86 would start with 0x86 even as a plain echo, so the third entry is what shows
  // that it was refused.
  EXPECT_EQ(box.violationLog().size(), 3u);
}

// Settings are kept as the bytes the box sends: reads echo the argument
// bytes, then the value.
TEST_F(BoxWire, SettingsKeepTheirBytes) {
  EXPECT_EQ(ask(report(0x01, 2)), reply64({0x01, 2, 0x60, 0x04}));  // -40 dB
  // A write is answered with command and index alone; the new bytes are checked in the box.
  EXPECT_EQ(ask(report(0x41, 2, {0x34, 0x08})), reply64({0x41, 2}));
  EXPECT_EQ(box.value(1, 2), (std::vector<uint8_t>{0x34, 0x08}));
  EXPECT_EQ(ask(report(0x01, 8, {1})), reply64({0x01, 8, 1, 'R', 'O', 'O', 'M', ' ', '2'}));
  // The argument 15 is echoed, then comes the mask 0x8000, low byte first.
  EXPECT_EQ(ask(report(0x07, 2, {15})), reply64({0x07, 2, 15, 0x00, 0x80}));  // the sub output
  EXPECT_TRUE(box.violationLog().empty());
  // A new persona brings its own settings.
  box.setPersona(sim::defaultPersona(1089));
  EXPECT_EQ(box.value(1, 2), (std::vector<uint8_t>{0x60, 0x04}));
  EXPECT_EQ(box.value(7, 0), (std::vector<uint8_t>{0, 0}));
}

TEST_F(BoxWire, UnknownArgumentsAndBadValuesAreViolations) {
  EXPECT_EQ(ask(report(0x07, 2, {5}))[0], 0x87);  // channel 5 has no map
  // An unknown argument is refused, but a value out of range is acknowledged like a good one. Only
  // the log and the unchanged value show that it was dropped.
  EXPECT_EQ(ask(report(0x41, 1, {16}))[0], 0x41);
  EXPECT_EQ(box.value(1, 1), std::vector<uint8_t>{8});
  ask(report(0x40, 1, {2}));
  EXPECT_EQ(box.value(0, 1), std::vector<uint8_t>{0});
  const auto violations = box.violationLog();
  ASSERT_EQ(violations.size(), 3u);
  EXPECT_EQ(violations[0].text, "(7,2) with unknown argument 5");
  EXPECT_EQ(violations[1].text, "(1,1) written with byte 16 out of range");
  EXPECT_EQ(violations[2].text, "(0,1) written with byte 2 out of range");
}

TEST_F(BoxWire, GatedSettingsAreUnknownToOlderFirmware) {
  // Rows on both sides of each limit: (0,23) exists from 3.2, (1,11) and (2,19) from 3.0. Firmware
  // 2.99 shows that the minor number cannot make up for the major one.
  const struct {
    uint8_t command, index, major, minor;
    bool known;
  } cases[] = {{0x00, 23, 3, 1, false}, {0x00, 23, 3, 2, true},  {0x01, 11, 2, 99, false},
               {0x01, 11, 3, 0, true},  {0x02, 19, 2, 7, false}, {0x02, 19, 3, 0, true}};
  for (const auto& c : cases) {
    sim::Persona p = sim::defaultPersona(4161);
    p.setFirmware(c.major, c.minor);
    box.setPersona(p);
    // One box serves all rows, so the log is emptied to count this row's violations alone.
    box.clearLogs();
    EXPECT_EQ(ask(report(c.command, c.index, {0}))[0], c.known ? c.command : c.command | 0x80);
    EXPECT_EQ(box.violationLog().size(), c.known ? 0u : 1u);
  }
}

TEST_F(BoxWire, PermanentStoreKeepsASnapshot) {
  // The store duration delays the reply; with 0 it arrives within the 50 ms that ask() waits.
  box.setStoreDuration(0);
  // Before the first store there is no snapshot, and a stored value reads as empty.
  EXPECT_TRUE(box.storedValue(1, 2).empty());
  ask(report(0x41, 2, {0x34, 0x08}));
  ask(report(0x40, 24, {0}));
  // Written after the store, so it must reach the live value and not the snapshot.
  ask(report(0x41, 2, {0x00, 0x07}));
  EXPECT_EQ(box.storedValue(1, 2), (std::vector<uint8_t>{0x34, 0x08}));
  EXPECT_EQ(box.value(1, 2), (std::vector<uint8_t>{0x00, 0x07}));
}

TEST_F(BoxWire, LogsRequestsAndWrites) {
  base_sleep_ms(7);
  ask(report(0x40, 4, {3, 0, 0xEE}));
  ask(report(0x01, 0));
  const auto requests = box.requestLog();
  ASSERT_EQ(requests.size(), 2u);
  // Virtual time starts at 0 and moves only by the sleep, so 7 ms is exactly 7000 us.
  EXPECT_EQ(requests[0].time_us, 7000u);
  EXPECT_EQ(requests[0].personality, sim::Personality::Application);
  EXPECT_EQ(requests[0].report, report(0x40, 4, {3, 0, 0xEE}));
  EXPECT_TRUE(requests[0].delivered);
  EXPECT_EQ(requests[1].reply[2], 2);  // powered on, firmware 4.0.1

  const auto writes = box.writeLog();
  // The read of (1,0) is in the request log only. Payload bytes beyond the two that the mode uses
  // are logged as well.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].group, 0);
  EXPECT_EQ(writes[0].index, 4);
  EXPECT_EQ(writes[0].payload[2], 0xEE);
}

TEST_F(BoxWire, MeasurementModeIsLoggedWithFrameCounters) {
  uint64_t frames = 4800;
  // Captures frames by reference, so each logged mode change gets the value that frames has at
  // that moment.
  box.setFrameCounterSource([&] { return std::vector<uint64_t>{frames, frames + 1}; });
  ask(report(0x40, 4, {2 + 5, 0}));
  frames = 62400;
  base_sleep_ms(1300);
  ask(report(0x40, 4, {17, 1}));
  // One above the highest mode: a violation, no entry in the mode log, and mode 17 with flag 1
  // stays in force.
  ask(report(0x40, 4, {18, 0}));

  EXPECT_EQ(box.measurementMode().mode, 17);
  EXPECT_EQ(box.measurementMode().flag, 1);
  const auto log = box.modeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].mode, 7);
  EXPECT_EQ(log[0].frames, (std::vector<uint64_t>{4800, 4801}));
  EXPECT_EQ(log[1].time_us, 1300000u);
  EXPECT_EQ(log[1].frames[0], 62400u);
  ASSERT_EQ(box.violationLog().size(), 1u);
  EXPECT_EQ(box.violationLog()[0].text, "measurement mode 18 with flag 0");
}

TEST_F(BoxWire, FaultAppliesFromTheKthMatchingRequestForItsCount) {
  Fault fault = Fault::onAddress(FaultKind::Refusal, 1, 0);
  // Limits the fault to reads of (1,0).
  fault.write = false;
  // Counting starts at 1, so reads 2 and 3 are refused and reads 1, 4 and 5 succeed.
  fault.from = 2;
  fault.times = 2;
  box.injectFault(fault);
  std::vector<uint8_t> firstBytes;
  for (int i = 0; i < 5; ++i) {
    ask(report(0x00, 6));  // other addresses do not count
    firstBytes.push_back(ask(report(0x01, 0))[0]);
  }
  EXPECT_EQ(firstBytes, (std::vector<uint8_t>{0x01, 0x81, 0x81, 0x01, 0x01}));
}

TEST_F(BoxWire, SlowRepliesArriveInTimeOrder) {
  Fault slow = Fault::onAddress(FaultKind::DelayedReply, 0, 6);
  slow.delay_us = 80000;
  slow.times = 1;
  box.injectFault(slow);
  // The reply is due at 80 ms, but ask() gives up at 50 ms. It stays queued and must not be lost.
  EXPECT_TRUE(ask(report(0x00, 6)).empty());
  EXPECT_EQ(base_clock_now_us(), 50000u);
  EXPECT_EQ(ask(report(0x01, 0))[0], 0x01);  // the quick reply first
  std::array<unsigned char, 64> slowReply{};
  // Waits only the 30 ms still missing, not the full 50, so the clock ends at 80 ms.
  EXPECT_EQ(hid().read_timeout(handle, slowReply.data(), slowReply.size(), 50), 64);
  EXPECT_EQ(slowReply[1], 6);
  EXPECT_EQ(base_clock_now_us(), 80000u);
}

TEST_F(BoxWire, SwitchLeavesTheBusAndReenumerates) {
  box.setReenumerationDelay(700000);
  // The switch is still acknowledged before the box leaves the bus; after that the old handle
  // gives -1 for writes and reads.
  const auto answer = ask(report(0x40, 9));
  ASSERT_FALSE(answer.empty());
  EXPECT_EQ(answer[0], 0x40);
  EXPECT_FALSE(box.onBus());
  EXPECT_EQ(hid().write(handle, report(0x00, 6).data(), 65), -1);
  std::array<unsigned char, 64> buffer{};
  EXPECT_EQ(hid().read_timeout(handle, buffer.data(), buffer.size(), 50), -1);
  hid().close(handle);

  // During the 700 ms of re-enumeration the box answers to neither ID, so even the right one
  // cannot be opened yet.
  EXPECT_EQ(open(VOQ_USB_BOOTLOADER_PRODUCT_ID), nullptr);
  base_sleep_ms(700);
  EXPECT_EQ(open(VOQ_USB_APPLICATION_PRODUCT_ID), nullptr);
  handle = open(VOQ_USB_BOOTLOADER_PRODUCT_ID);
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(ask(report(0x0D, 0)), reply64({0x0D, 1, 2}));

  // Unknown bootloader commands get no answer.
  EXPECT_TRUE(ask(report(0x22, 0)).empty());
  EXPECT_EQ(box.violationLog().back().text, "unknown bootloader command 0x22");

  // Starting the application: no answer, back under the application ID.
  EXPECT_TRUE(ask(report(0x0C, 0)).empty());
  base_sleep_ms(700);
  // The handle from before the restart is closed first, since the box comes back as a new device.
  hid().close(handle);
  handle = open(VOQ_USB_APPLICATION_PRODUCT_ID);
  EXPECT_NE(handle, nullptr);
}

TEST_F(BoxWire, PresenceTakesEffectAtOnce) {
  box.setPresence(sim::Presence::Absent);
  EXPECT_EQ(hid().write(handle, report(0x00, 6).data(), 65), -1);
  EXPECT_EQ(open(VOQ_USB_APPLICATION_PRODUCT_ID), nullptr);
  // No sleep follows: unlike a switch by command, a change of presence skips the re-enumeration
  // delay.
  box.setPresence(sim::Presence::Bootloader);
  EXPECT_EQ(open(VOQ_USB_APPLICATION_PRODUCT_ID), nullptr);
  voq_hid_device* boot = open(VOQ_USB_BOOTLOADER_PRODUCT_ID);
  EXPECT_NE(boot, nullptr);
  hid().close(boot);
  // The product ID is right here, so the refusal comes from the vendor ID alone.
  EXPECT_EQ(hid().open(VOQ_USB_VENDOR_ID + 1, VOQ_USB_BOOTLOADER_PRODUCT_ID, nullptr), nullptr);
}

// The library's defaults of each model, with the box's own format.
TEST(BoxModels, DefaultSettings) {
  const struct {
    uint16_t model;
    int format, sub;
  } cases[] = {{577, 0, 0}, {1089, 0, 0}, {2113, 11, 1}, {4096, 13, 1}, {4161, 13, 1}};
  for (const auto& c : cases) {
    sim::BoxSettings s = sim::defaultSettings(c.model);
    EXPECT_EQ(s.setup.speaker_format.speaker_fmt, c.format);
    EXPECT_EQ(s.setup.speaker_format.sub, c.sub);
    EXPECT_EQ(voq_setup_validate(&s.setup, &s.setup, c.model), 0);
    EXPECT_EQ(s.presets.num_presets, 10u);
    EXPECT_EQ(s.inputs.num_inputs, 16u);
  }
}

TEST(BoxModels, NamesAndCodes) {
  EXPECT_EQ(sim::modelCodeFor("VOQ02A"), 577);
  EXPECT_EQ(sim::modelCodeFor("voq04a"), 1089);
  EXPECT_EQ(sim::modelCodeFor("VOQ08A"), 2113);
  EXPECT_EQ(sim::modelCodeFor("VOQ16A"), 4161);
  // Digits are taken as the code itself, even 4097, which is no named model. 70000 fails because
  // it does not fit in 16 bits.
  EXPECT_EQ(sim::modelCodeFor("4096"), 4096);
  EXPECT_EQ(sim::modelCodeFor("4097"), 4097);
  EXPECT_FALSE(sim::modelCodeFor("VOQ32A"));
  EXPECT_FALSE(sim::modelCodeFor(""));
  EXPECT_FALSE(sim::modelCodeFor("70000"));
  EXPECT_FALSE(sim::modelCodeFor("-1"));
}

TEST(BoxInstall, ProgramsSeeTheModelTheyAskedFor) {
  // An unknown name gives a null pointer instead of some default model.
  EXPECT_EQ(sim::installSimulatedBox("VOQ99"), nullptr);
  const sim::Box* box = sim::installSimulatedBox("VOQ08A");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->persona().modelCode, 2113);
  voq_device device{};
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  EXPECT_EQ(device.version.model_code, 2113);
  EXPECT_EQ(device.version.output_count, 8);
  voq_close(&device);
  // The installed backend is global, so it is taken out again for the tests that follow.
  voq_hid_set_backend(nullptr);
}

}  // namespace
