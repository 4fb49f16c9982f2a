/*
 * Exercises the HID transport against a simulated box, checking both what callers get back and
 * what reached the box. The fixture opens a handle; a test then plants a fault or changes the
 * box's presence, sends requests through voq_hid_transfer or the read and write calls, and looks
 * at the box's request log and counters. Waits are compared with the base clock for exact
 * equality, so each retry or delay shows up in microseconds. Log, counters and clock run on within
 * a test unless it clears them, so many expected figures are totals.
 */
#include <cstring>
#include <vector>

#include "base/clock.h"
#include "box_fixture.h"

namespace {

using devicetest::BoxTest;
using sim::Fault;
using sim::FaultKind;

// The index goes in the high byte and the group in the low one: (0, 6) gives 0x0600 and (1, 0)
// gives 0x0001.
const uint16_t kVersion = voq_hid_address(0, 6);
const uint16_t kPower = voq_hid_address(1, 0);
const uint16_t kMeasurementMode = voq_hid_address(0, 4);

class HidTransport : public BoxTest {
 protected:
  // Tests that need a fresh handle call this again after voq_hid_close, so it has to work on a
  // record that was opened before.
  void SetUp() override {
    ASSERT_EQ(voq_hid_init(&hid), 0);
    ASSERT_EQ(voq_hid_open_ids(&hid, VOQ_USB_VENDOR_ID, VOQ_USB_BOOTLOADER_PRODUCT_ID,
                               VOQ_USB_APPLICATION_PRODUCT_ID),
              0);
  }
  // The derived destructor runs before that of BoxTest, so the handle is closed first. It also
  // runs after tests that left the handle without a device.
  ~HidTransport() override { voq_hid_close(&hid); }

  // A read of the version record through voq_hid_transfer itself.
  int transferVersionRead() {
    std::memset(hid.report, 0, sizeof hid.report);
    // Byte 1 stays 0 for group 0 and byte 2 holds index 6, the same head the framing test expects
    // for kVersion. Calling the transfer directly shows its own codes, such as VOQ_HID_TIMEOUT,
    // which voq_hid_read reports as VOQ_HID_IO.
    hid.report[2] = 6;
    return voq_hid_transfer(&hid, 1);
  }

  voq_hid hid{};
};

TEST(HidAddress, KeepsSixGroupBitsAndTheIndex) {
  EXPECT_EQ(voq_hid_address(6, 9), 0x0906);
  // 0x47 loses bit 6 and becomes group 7. That bit, 0x40, marks writes and commands in byte 1 of a
  // report, so a group must not carry it.
  EXPECT_EQ(voq_hid_address(0x47, 1), 0x0107);
  EXPECT_EQ(voq_hid_address(63, 255), 0xFF3F);
}

TEST_F(HidTransport, RequestsAreFramedAsOneClearedReport) {
  box.setPowerSwitchDuration(0);
  uint8_t data[8];
  const uint8_t bytes[3] = {0xA1, 0xA2, 0xA3};
  struct Case {
    const char* label;
    // Only lambdas without captures convert to this plain pointer, so the buffers are passed in as
    // arguments.
    int (*send)(voq_hid*, uint8_t*, const uint8_t*);
    std::vector<uint8_t> head;  // report bytes 0..
  } cases[] = {
      {"read",
       [](voq_hid* h, uint8_t* d, const uint8_t*) { return voq_hid_read(h, kVersion, d, 8); },
       {0, 0x00, 6}},
      {"read one arg",
       [](voq_hid* h, uint8_t* d, const uint8_t*) {
         return voq_hid_read_one_arg(h, voq_hid_address(3, 2), 7, d, 8);
       },
       {0, 0x03, 2, 7}},
      {"read two args",
       [](voq_hid* h, uint8_t* d, const uint8_t*) {
         return voq_hid_read_two_args(h, voq_hid_address(6, 0), 15, 9, d, 8);
       },
       {0, 0x06, 0, 15, 9}},
      {"command",
       [](voq_hid* h, uint8_t*, const uint8_t*) { return voq_hid_command(h, voq_hid_address(0, 5)); },
       {0, 0x40, 5}},
      {"u8",
       [](voq_hid* h, uint8_t*, const uint8_t*) { return voq_hid_write_u8(h, kPower, 1); },
       {0, 0x41, 0, 1}},
      {"u8x2",
       [](voq_hid* h, uint8_t*, const uint8_t*) { return voq_hid_write_u8x2(h, kMeasurementMode, 3, 1); },
       {0, 0x40, 4, 3, 1}},
      {"buf",
       [](voq_hid* h, uint8_t*, const uint8_t* b) {
         return voq_hid_write_buf(h, voq_hid_address(2, 11), b, 3);
       },
       {0, 0x42, 11, 0xA1, 0xA2, 0xA3}},
      {"u8 buf",
       [](voq_hid* h, uint8_t*, const uint8_t* b) {
         return voq_hid_write_u8_buf(h, voq_hid_address(2, 11), 4, b, 3);
       },
       {0, 0x42, 11, 4, 0xA1, 0xA2, 0xA3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    box.clearLogs();
    c.send(&hid, data, bytes);
    const auto log = box.requestLog();
    ASSERT_EQ(log.size(), 1u);
    std::vector<uint8_t> expected = c.head;
    // Padding the head with zeros to 65 bytes makes the comparison cover the tail as well: a byte
    // left over from the preceding request or its reply would fail the row.
    expected.resize(65, 0);
    EXPECT_EQ(std::vector<uint8_t>(log[0].report.begin(), log[0].report.end()), expected);
  }
}

TEST_F(HidTransport, RefusalEndsTheWaitAtOnceWithBadReply) {
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 1, 0));
  // The refusal is planted on group 1, index 0 only, so this version read gets its ordinary 64
  // bytes. The two power requests add one delivery each, three in all: a refusal is an answer, so
  // it is neither repeated nor waited out.
  EXPECT_EQ(transferVersionRead(), 64);
  uint8_t state = 0;
  EXPECT_EQ(voq_hid_read(&hid, kPower, &state, 1), VOQ_HID_BAD_REPLY);
  EXPECT_EQ(voq_hid_write_u8(&hid, kPower, 1), VOQ_HID_BAD_REPLY);
  EXPECT_EQ(delivered(), 3u);
  EXPECT_EQ(base_clock_now_us(), 0u);
}

TEST_F(HidTransport, StaleReplyIsSkippedWithoutAnotherAttempt) {
  box.injectFault(Fault::onAddress(FaultKind::StaleReplies, 0, 6));
  uint8_t data[32];
  EXPECT_EQ(voq_hid_read(&hid, kVersion, data, sizeof data), 32);
  EXPECT_EQ(delivered(), 1u);
  // Two reads for one write: the stale report, then the matching one.
  EXPECT_EQ(box.hidCounters().reads, 2);
}

TEST_F(HidTransport, UnansweredRequestIsWrittenFourTimes) {
  box.injectFault(Fault::onAddress(FaultKind::NoReply, 0, 6));
  EXPECT_EQ(transferVersionRead(), VOQ_HID_TIMEOUT);
  EXPECT_EQ(delivered(), 4u);
  // Four attempts at the default 50 ms each make 200 ms.
  EXPECT_EQ(base_clock_now_us(), 200000u);

  uint8_t data[32];
  EXPECT_EQ(voq_hid_read(&hid, kVersion, data, sizeof data), VOQ_HID_IO);
  // The log still holds the first four requests, so the read added four of its own.
  EXPECT_EQ(delivered(), 8u);
}

TEST_F(HidTransport, LongerTimeOutWaitsForSlowReply) {
  Fault slow = Fault::onAddress(FaultKind::DelayedReply, 0, 6);
  slow.delay_us = 900000;
  box.injectFault(slow);
  uint8_t data[32];
  // At the default 50 ms, four attempts would span only 200 ms of the 900 ms this reply takes.
  voq_hid_push_timeout(&hid, 1000);
  EXPECT_EQ(voq_hid_read(&hid, kVersion, data, sizeof data), 32);
  voq_hid_pop_timeout(&hid);
  EXPECT_EQ(base_clock_now_us(), 900000u);
  EXPECT_EQ(delivered(), 1u);
}

// A box that keeps sending unrelated reports: each attempt skips at most 64
// of them and ends at the 65th, so the transfer always ends.
TEST_F(HidTransport, UnrelatedReportsCannotHoldTheTransfer) {
  struct Case {
    uint64_t unrelated;
    int result;
    size_t writes;
    // With 64 unrelated reports the matching reply is read 65 of the first attempt. With 65 that
    // attempt ends on the last unrelated one, and after the second write a single further read,
    // the 66th, finds the reply.
    int reads;
  } cases[] = {
      {64, 64, 1, 65},
      {65, 64, 2, 66},
      {Fault::kEndless, VOQ_HID_TIMEOUT, 4, 4 * 65},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unrelated);
    voq_hid_close(&hid);
    SetUp();
    box.clearFaults();
    box.clearLogs();
    // Taken after the reopening, so that only the reads of the transfer itself are counted.
    const int readsBefore = box.hidCounters().reads;
    Fault flood = Fault::onAddress(FaultKind::StaleReplies, 0, 6);
    flood.repeat = c.unrelated;
    // Only the first request sets off the flood; the repeated writes do not add another.
    flood.times = 1;
    box.injectFault(flood);
    EXPECT_EQ(transferVersionRead(), c.result);
    EXPECT_EQ(delivered(), c.writes);
    EXPECT_EQ(box.hidCounters().reads - readsBefore, c.reads);
  }
  EXPECT_EQ(base_clock_now_us(), 0u);
}

TEST_F(HidTransport, PayloadLimits) {
  std::vector<uint8_t> bytes(63, 0);
  for (size_t i = 2; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  // A 65-byte report has room for 62 payload bytes after the leading zero, the group and the
  // index. The u8 form spends one of them on its argument, which leaves 61.
  EXPECT_EQ(voq_hid_write_buf(&hid, kMeasurementMode, bytes.data(), 62), 0);
  const auto sent = box.requestLog().back().report;
  EXPECT_TRUE(std::equal(bytes.begin(), bytes.begin() + 62, sent.begin() + 3));
  EXPECT_EQ(voq_hid_write_u8_buf(&hid, kMeasurementMode, 0, bytes.data() + 1, 61), 0);

  box.clearLogs();
  EXPECT_EQ(voq_hid_write_buf(&hid, kMeasurementMode, bytes.data(), 63), VOQ_HID_TOO_LONG);
  EXPECT_EQ(voq_hid_write_u8_buf(&hid, kMeasurementMode, 0, bytes.data(), 62), VOQ_HID_TOO_LONG);
  EXPECT_TRUE(box.requestLog().empty());
}

TEST_F(HidTransport, OverlongWriteStillSwitchesToApplicationFirst) {
  voq_hid_close(&hid);
  box.setPresence(sim::Presence::Bootloader);
  SetUp();
  ASSERT_EQ(hid.mode, VOQ_HID_MODE_BOOTLOADER);
  const uint8_t bytes[63] = {};
  // The mode switch comes before the length check, so the call fails and still changes hid.mode.
  // The single logged request is the one that leaves the bootloader; the payload was not sent.
  EXPECT_EQ(voq_hid_write_buf(&hid, kMeasurementMode, bytes, 63), VOQ_HID_TOO_LONG);
  EXPECT_EQ(hid.mode, VOQ_HID_MODE_APPLICATION);
  const auto log = box.requestLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].personality, sim::Personality::Bootloader);
  EXPECT_EQ(log[0].report[1], 0x0C);
}

TEST_F(HidTransport, FailedWriteEndsAtOnceAndShortWritesAreRetried) {
  box.injectFault(Fault::onAddress(FaultKind::FailedWrite, 0, 6));
  EXPECT_EQ(transferVersionRead(), VOQ_HID_IO);
  // The write counter is not reset below, so the later figures are sums: 1 + 2 = 3 after one short
  // write and its retry, then 3 + 4 = 7 and 7 + 4 = 11 when four attempts are used up.
  EXPECT_EQ(box.hidCounters().writes, 1);

  box.clearFaults();
  Fault shortOnce = Fault::onAddress(FaultKind::ShortWrite, 0, 6);
  shortOnce.length = 64;
  shortOnce.times = 1;
  box.injectFault(shortOnce);
  EXPECT_EQ(transferVersionRead(), 64);
  EXPECT_EQ(box.hidCounters().writes, 3);

  Fault alwaysShort = shortOnce;
  alwaysShort.times = Fault::kEndless;
  box.injectFault(alwaysShort);
  EXPECT_EQ(transferVersionRead(), VOQ_HID_IO);
  EXPECT_EQ(box.hidCounters().writes, 7);
  EXPECT_EQ(voq_hid_transfer(&hid, 0), VOQ_HID_IO);
  EXPECT_EQ(box.hidCounters().writes, 11);
}

TEST_F(HidTransport, ShortReplyCountsOnlyTheDataItCarried) {
  Fault cut = Fault::onAddress(FaultKind::ShortReply, 0, 6);
  cut.times = 1;
  cut.length = 5;
  box.injectFault(cut);
  uint8_t data[32];
  // Two of the five bytes echo the address, which leaves three of data. The call still succeeds,
  // so a caller has to compare the count with what it asked for.
  EXPECT_EQ(voq_hid_read(&hid, kVersion, data, sizeof data), 3);

  // One byte matches a request with index 0 but carries no echo of it.
  Fault oneByte = Fault::onAddress(FaultKind::ShortReply, 1, 0);
  oneByte.length = 1;
  box.injectFault(oneByte);
  EXPECT_EQ(voq_hid_read(&hid, kPower, data, 1), VOQ_HID_BAD_REPLY);
}

TEST_F(HidTransport, TimeOutStackRestoresInOrderAndFallsBackTo50) {
  voq_hid_push_timeout(&hid, 300);
  voq_hid_push_timeout(&hid, 700);
  EXPECT_EQ(hid.read_timeout_ms, 700);
  voq_hid_pop_timeout(&hid);
  EXPECT_EQ(hid.read_timeout_ms, 300);
  voq_hid_pop_timeout(&hid);
  EXPECT_EQ(hid.read_timeout_ms, 50);
  EXPECT_EQ(hid.timeout_stack, nullptr);

  // A pop on an empty stack does not keep a value set by hand: 80 goes back to the default 50.
  hid.read_timeout_ms = 80;
  voq_hid_pop_timeout(&hid);
  EXPECT_EQ(hid.read_timeout_ms, 50);
}

TEST_F(HidTransport, SetModeRefusesOtherModesAndSendsNothingForTheCurrentOne) {
  EXPECT_EQ(voq_hid_set_mode(&hid, 0), VOQ_HID_BAD_MODE);
  EXPECT_EQ(voq_hid_set_mode(&hid, 3), VOQ_HID_BAD_MODE);
  EXPECT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_APPLICATION), 0);
  EXPECT_TRUE(box.requestLog().empty());
  EXPECT_EQ(base_clock_now_us(), 0u);
}

TEST_F(HidTransport, SwitchesToTheBootloaderAndBack) {
  ASSERT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_BOOTLOADER), 0);
  EXPECT_EQ(hid.mode, VOQ_HID_MODE_BOOTLOADER);
  EXPECT_EQ(box.personality(), sim::Personality::Bootloader);
  EXPECT_EQ(base_clock_now_us(), 1500000u);

  ASSERT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_APPLICATION), 0);
  EXPECT_EQ(hid.mode, VOQ_HID_MODE_APPLICATION);
  // Entering the bootloader took 1.5 s and the way back adds 2.5 s.
  EXPECT_EQ(base_clock_now_us(), 4000000u);

  const auto log = box.requestLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].report[1], 0x40);
  EXPECT_EQ(log[0].report[2], 9);
  EXPECT_FALSE(log[0].reply.empty());
  EXPECT_EQ(log[1].report[1], 0x0C);
  EXPECT_TRUE(log[1].reply.empty());
}

TEST_F(HidTransport, SwitchEndsInTheModeOfTheProductIdThatOpened) {
  box.setSwitchOutcome(sim::SwitchOutcome::ReturnsUnchanged);
  // Success means only that a box was opened again. This one came back as the application, so a
  // caller must look at hid.mode before relying on the bootloader.
  EXPECT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_BOOTLOADER), 0);
  EXPECT_EQ(hid.mode, VOQ_HID_MODE_APPLICATION);
}

TEST_F(HidTransport, BoxThatNeverReturnsFailsAfterTwentyReopens) {
  box.setSwitchOutcome(sim::SwitchOutcome::NeverReturns);
  const int attemptsBefore = box.hidCounters().openAttempts;
  EXPECT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_BOOTLOADER), VOQ_HID_IO);
  EXPECT_EQ(box.hidCounters().openAttempts - attemptsBefore, 40);  // both product IDs each time
  // The first wait of 1.5 s and twenty rounds of 0.5 s make 11.5 s.
  EXPECT_EQ(base_clock_now_us(), 1500000u + 20u * 500000u);
  EXPECT_EQ(hid.device, nullptr);
  // The mode keeps its old value although no device is open, so it does not tell whether the
  // handle can be used.
  EXPECT_EQ(hid.mode, VOQ_HID_MODE_APPLICATION);

  // Without a device every request fails without touching the bus.
  const auto writesBefore = box.hidCounters().writes;
  uint8_t data[32];
  EXPECT_EQ(voq_hid_read(&hid, kVersion, data, sizeof data), VOQ_HID_IO);
  EXPECT_EQ(box.hidCounters().writes, writesBefore);
}

TEST_F(HidTransport, RefusedSwitchKeepsTheApplicationOpen) {
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 0, 9));
  EXPECT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_BOOTLOADER), VOQ_HID_BAD_REPLY);
  EXPECT_EQ(hid.mode, VOQ_HID_MODE_APPLICATION);
  uint8_t data[32];
  // A refused switch must leave the handle open: this read works without a reopening.
  EXPECT_EQ(voq_hid_read(&hid, kVersion, data, sizeof data), 32);
}

TEST_F(HidTransport, OpenFailsWithoutABox) {
  voq_hid_close(&hid);
  box.setPresence(sim::Presence::Absent);
  ASSERT_EQ(voq_hid_init(&hid), 0);
  EXPECT_EQ(voq_hid_open_ids(&hid, VOQ_USB_VENDOR_ID, VOQ_USB_BOOTLOADER_PRODUCT_ID,
                             VOQ_USB_APPLICATION_PRODUCT_ID),
            VOQ_HID_IO);
  EXPECT_EQ(hid.device, nullptr);
  EXPECT_EQ(voq_hid_transfer(&hid, 1), VOQ_HID_IO);
}

TEST(HidTransportArguments, MissingHandle) {
  EXPECT_EQ(voq_hid_init(nullptr), VOQ_HID_BAD_MODE);
  voq_hid_close(nullptr);
  EXPECT_EQ(voq_hid_transfer(nullptr, 1), VOQ_HID_IO);
}

}  // namespace
