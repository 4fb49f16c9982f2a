/*
 * Runs the HDMI flash writers, voq_flash_hdmi for the board and voq_flash_hdmi_parts for parts 2
 * and 3, against the simulated box. HdmiFlash turns the box's write log into (group, index, first
 * byte) triples, so a test can compare the whole sequence of mute, enter, chunks, leave and
 * restored mute. Refusals injected at single addresses then show which of these steps still happen
 * after a failure. Time is read from the virtual clock, so long pauses and large images can be
 * bounded without waiting.
 */
#include <string>
#include <vector>

#include "base/clock.h"
#include "flash_fixture.h"
#include "voq_firmware.h"

namespace {

using devicetest::captureConsole;
using devicetest::Console;
using devicetest::progressOf;
using sim::Fault;
using sim::FaultKind;
using sim::HdmiImage;

// Both labels are padded to the same width, and the bracket of the percentage must follow directly
// for the progress helpers to accept the line.
const char* const kWritingHdmi = "Info: writing HDMI flash memory         ";
const char* const kWritingHdmiPart2 = "Info: writing HDMI part 2 flash memory  ";

std::vector<uint8_t> bytesOf(const voq_firmware_image& image) {
  return std::vector<uint8_t>(image.data, image.data + image.size);
}

// Neighbouring chunks get different contents, so a chunk that is lost, repeated or misplaced shows
// up in the comparison. The values start at 1 and wrap to 0 at index 255.
std::vector<uint8_t> counting(size_t length) {
  std::vector<uint8_t> bytes(length);
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

// One chunk write as the box received it; lengthByte is one more than the number of data bytes, so
// a full chunk of 16 carries 17.
struct ChunkRequest {
  uint32_t address;
  int lengthByte;
};

class HdmiFlash : public devicetest::FlashTest {
 protected:
  // The persona must be set before FlashTest::SetUp opens the box, so that the opening sees HDMI
  // minor version 51 and a later 52 proves the new image. Clearing the logs afterwards keeps the
  // opening out of the sequences compared below.
  void SetUp() override {
    sim::Persona persona = sim::defaultPersona(4161);
    persona.hdmiFirmwareMinor = 51;
    box.setPersona(persona);
    FlashTest::SetUp();
    box.clearLogs();
  }

  // The (group, index, first payload byte) of every write the box received.
  std::vector<std::vector<int>> writes() const {
    std::vector<std::vector<int>> seen;
    for (const auto& w : box.writeLog()) seen.push_back({w.group, w.index, w.payload[0]});
    return seen;
  }

  // Picks the writes to group 0, index 8, including repeated tries, and decodes the little-endian
  // address behind the length byte. The top byte is cast before its shift because shifting it by
  // 24 as an int could reach the sign bit.
  std::vector<ChunkRequest> chunks() const {
    std::vector<ChunkRequest> seen;
    for (const auto& w : box.writeLog())
      if (w.group == 0 && w.index == 8)
        seen.push_back({static_cast<uint32_t>(w.payload[1] | w.payload[2] << 8 | w.payload[3] << 16 |
                                              static_cast<uint32_t>(w.payload[4]) << 24),
                        w.payload[0]});
    return seen;
  }

  // Refuses chunk writes starting with the one numbered from, counted from 1, for that many
  // requests; repeated tries count as well.
  void refuseChunks(uint64_t from, uint64_t times) {
    Fault fault = Fault::onAddress(FaultKind::Refusal, 0, 8);
    fault.from = from;
    fault.times = times;
    box.injectFault(fault);
  }

  // Asks the box again instead of trusting device.version. The zeroed result keeps a failed read
  // from returning random fields.
  voq_version versionNow() {
    voq_version version{};
    EXPECT_EQ(voq_read_version(&device, &version), VOQ_OK);
    return version;
  }
};

TEST_F(HdmiFlash, BoardImagesLandInTheBoxAndBringTheNewVersion) {
  const voq_firmware_image hdcp = voq_firmware_hdmi_hdcp();
  const voq_firmware_image microcontroller = voq_firmware_hdmi_microcontroller();
  ASSERT_EQ(hdcp.size, 286720u);
  ASSERT_EQ(microcontroller.size, 512000u);
  // Taken before the first writer, so the limit of 30 s at the end covers both images together.
  const uint64_t before = base_clock_now_us();
  const Console parts = captureConsole(
      [&] { EXPECT_EQ(voq_flash_hdmi_parts(&device, hdcp.data, hdcp.size, nullptr, 0), VOQ_OK); });
  const Console board = captureConsole(
      [&] { EXPECT_EQ(voq_flash_hdmi(&device, microcontroller.data, microcontroller.size), VOQ_OK); });

  EXPECT_EQ(parts.err + board.err, "");
  EXPECT_EQ(parts.out.rfind("Info: enter HDMI part 2 flash writer\n", 0), 0u);
  EXPECT_EQ(board.out.rfind("Info: enter HDMI flash writer\n", 0), 0u);
  for (const auto& [out, label] :
       {std::pair{parts.out, kWritingHdmiPart2}, std::pair{board.out, kWritingHdmi}}) {
    EXPECT_TRUE(devicetest::progressLineWellFormed(out, label)) << label;
    const std::vector<int> shown = progressOf(out, label);
    // A 16-byte chunk is far less than one percent of either image, so each value from 0 to 100 is
    // shown once: 101 entries.
    EXPECT_EQ(shown.size(), 101u) << label;
    EXPECT_EQ(shown.back(), 100) << label;
  }
  EXPECT_EQ(box.hdmiImage(HdmiImage::Part2), bytesOf(hdcp));
  EXPECT_EQ(box.hdmiImage(HdmiImage::Microcontroller), bytesOf(microcontroller));
  // The count belongs to voq_flash_hdmi_parts; the board image written after it must not raise it
  // to 2.
  EXPECT_EQ(box.hdmiPartsWrittenCount(), 1);
  EXPECT_TRUE(box.violationLog().empty()) << box.violationLog().front().text;

  const voq_version version = versionNow();
  EXPECT_EQ(version.hdmi_hardware, 0x38);
  EXPECT_EQ(version.hdmi_firmware_major, 46);
  EXPECT_EQ(version.hdmi_firmware_minor, 52);
  expectTimeOutsBalanced();
  EXPECT_LT(base_clock_now_us() - before, 30000000u);
}

// Mute read, muted, writer, chunks, leave, mute restored.
TEST_F(HdmiFlash, SmallImageTravelsInSixteenByteChunks) {
  // 40 bytes make chunks of 16, 16 and 8, at addresses counted from 0x3000.
  const std::vector<uint8_t> image = counting(40);
  const Console console =
      captureConsole([&] { EXPECT_EQ(voq_flash_hdmi(&device, image.data(), 40), VOQ_OK); });
  const auto sent = chunks();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].address, 0x3000u);
  EXPECT_EQ(sent[0].lengthByte, 17);
  EXPECT_EQ(sent[1].address, 0x3010u);
  EXPECT_EQ(sent[2].address, 0x3020u);
  EXPECT_EQ(sent[2].lengthByte, 9);
  // (offset * 100 + 1600) / 40 would show 120 for the last chunk.
  EXPECT_EQ(progressOf(console.out, kWritingHdmi), (std::vector<int>{0, 40, 80, 100}));
  // Index 7 frames the chunks: 0 enters the writer and 1 leaves it after success, where the
  // failure tests below expect 2. The mute at (1, 5) encloses the writer, and its last write puts
  // back the value read at the start.
  EXPECT_EQ(writes(), (std::vector<std::vector<int>>{
                          {1, 5, 1}, {0, 7, 0}, {0, 8, 17}, {0, 8, 17}, {0, 8, 9}, {0, 7, 1}, {1, 5, 0}}));
  EXPECT_EQ(box.hdmiImage(HdmiImage::Microcontroller), image);
  // An image without a version marker: the board reports no firmware.
  EXPECT_EQ(versionNow().hdmi_firmware_major, 0);
}

TEST_F(HdmiFlash, ProgressOfWholeChunks) {
  const std::vector<uint8_t> image = counting(48);
  const Console console =
      captureConsole([&] { EXPECT_EQ(voq_flash_hdmi(&device, image.data(), 48), VOQ_OK); });
  // With three full chunks the percentages are 1600 / 48 = 33, 3200 / 48 = 66 and 4800 / 48 = 100,
  // so nothing has to be capped.
  EXPECT_EQ(progressOf(console.out, kWritingHdmi), (std::vector<int>{0, 33, 66, 100}));
}

TEST_F(HdmiFlash, ChunkCarriesLengthAddressDataAndChecksum) {
  ASSERT_EQ(voq_hdmi_part_enter(device.hid, 0), 0);
  const uint8_t data[] = {0x01, 0x02, 0x03};
  ASSERT_EQ(voq_hdmi_write_chunk(device.hid, 0, data, 3, 1), 0);
  const auto report = box.requestLog().back().report;
  // Behind the index come the length byte 4 for three data bytes, the address in four bytes, the
  // data and the checksum. The checksum brings the data to zero modulo 256: 1 + 2 + 3 + 0xFA =
  // 0x100.
  EXPECT_EQ(std::vector<uint8_t>(report.begin(), report.begin() + 13),
            (std::vector<uint8_t>{0, 0x40, 8, 4, 0, 0, 0, 0, 1, 2, 3, 0xFA, 0}));
  // Eight bytes before the data and one checksum behind it bring 56 data bytes to 65 in the
  // report, counting the leading zero. One more is refused.
  uint8_t big[57] = {};
  EXPECT_EQ(voq_hdmi_write_chunk(device.hid, 3, big, 57, 1), VOQ_HID_TOO_LONG);
  EXPECT_EQ(voq_hdmi_write_chunk(device.hid, 3, big, 56, 1), 0);
  EXPECT_TRUE(box.violationLog().empty());
}

TEST_F(HdmiFlash, StandbyGetsNoFurtherRequest) {
  sim::Persona persona = box.persona();
  // Standby is set after the opening, so the device is usable and only the power read can stop the
  // writers.
  persona.poweredOn = false;
  box.setPersona(persona);
  const std::vector<uint8_t> image = counting(40);
  EXPECT_EQ(voq_flash_hdmi(&device, image.data(), 40), VOQ_FAILED);
  EXPECT_EQ(voq_flash_hdmi_parts(&device, image.data(), 40, nullptr, 0), VOQ_FAILED);
  for (const auto& record : box.requestLog()) EXPECT_EQ(record.report[1], 0x01) << "only power reads";
  // One power read for each of the two calls: neither mutes the box nor enters a writer.
  EXPECT_EQ(box.requestLog().size(), 2u);
}

TEST_F(HdmiFlash, FailedEnterStillLeavesAndRestoresTheMute) {
  Fault fault = Fault::onAddress(FaultKind::Refusal, 0, 7);
  // Enter and leave go to the same address. A single refusal hits the enter and lets the leave,
  // sent with value 2, get through.
  fault.times = 1;
  box.injectFault(fault);
  const std::vector<uint8_t> image = counting(40);
  const Console console =
      captureConsole([&] { EXPECT_EQ(voq_flash_hdmi(&device, image.data(), 40), VOQ_HID_BAD_REPLY); });
  EXPECT_EQ(console.err,
            "Error: could not start the HDMI flash writer (-7)\n"
            "Error: an error occurred while flashing the HDMI firmware\n");
  EXPECT_EQ(writes(), (std::vector<std::vector<int>>{{1, 5, 1}, {0, 7, 0}, {0, 7, 2}, {1, 5, 0}}));
  expectTimeOutsBalanced();
}

TEST_F(HdmiFlash, UnreadableMuteLeavesTheMuteAlone) {
  // Without a limit on the times, the refusal also covers the second call below. As the old mute
  // state can't be read, the box is neither muted nor unmuted, and no writer is entered; the leave
  // with value 2 is still sent.
  box.injectFault(Fault::onAddress(FaultKind::Refusal, 1, 5));
  const std::vector<uint8_t> image = counting(40);
  const Console console =
      captureConsole([&] { EXPECT_EQ(voq_flash_hdmi(&device, image.data(), 40), VOQ_FAILED); });
  EXPECT_EQ(console.err,
            "Error: could not start the HDMI flash writer (-7)\n"
            "Error: an error occurred while flashing the HDMI firmware\n");
  EXPECT_EQ(writes(), (std::vector<std::vector<int>>{{0, 7, 2}}));
  EXPECT_EQ(voq_flash_hdmi_parts(&device, image.data(), 40, nullptr, 0), VOQ_FAILED);
  expectTimeOutsBalanced();
}

// A chunk is tried five times: four refusals pass, the fifth ends the write.
TEST_F(HdmiFlash, ChunkFailingNTimes) {
  const std::vector<uint8_t> image = counting(100);
  for (uint64_t failures : {4u, 5u}) {
    SCOPED_TRACE(failures);
    box.clearFaults();
    box.clearLogs();
    // The third chunk is refused, so two chunks have always gone through before the first failure.
    refuseChunks(3, failures);
    Console console;
    if (failures == 4) {
      console = captureConsole([&] { EXPECT_EQ(voq_flash_hdmi(&device, image.data(), 100), VOQ_OK); });
      EXPECT_EQ(console.err, "");
      EXPECT_EQ(box.hdmiImage(HdmiImage::Microcontroller), image);
      // 100 bytes take seven chunks, six of 16 and one of 4; the four refused tries come on top.
      EXPECT_EQ(chunks().size(), 7u + 4u);
    } else {
      console =
          captureConsole([&] { EXPECT_EQ(voq_flash_hdmi(&device, image.data(), 100), VOQ_HID_BAD_REPLY); });
      EXPECT_EQ(console.err,
                "Error: failed to write to HDMI flash memory (-7).\n"
                "Error: an error occurred while flashing the HDMI firmware\n");
      // Two chunks pass and the third is tried five times, after which no further chunk is sent.
      EXPECT_EQ(chunks().size(), 2u + 5u);
      EXPECT_EQ(writes().back(), (std::vector<int>{1, 5, 0}));
      EXPECT_EQ(writes()[writes().size() - 2], (std::vector<int>{0, 7, 2}));
      // Progress moves only after a chunk was accepted: 16 and 32 are shown, and the 48 of the
      // third chunk is not.
      EXPECT_EQ(progressOf(console.out, kWritingHdmi), (std::vector<int>{0, 16, 32}));
      // Still running its application, unmuted.
      EXPECT_EQ(versionNow().firmware_major, 4);
    }
    expectTimeOutsBalanced();
  }
}

TEST_F(HdmiFlash, PartChunkFailingFiveTimesLeavesNeitherPartNorParts) {
  // The first chunk passes and the second uses up its five tries, which makes the six chunk writes
  // in the list.
  refuseChunks(2, 5);
  const std::vector<uint8_t> image = counting(64);
  const Console console = captureConsole([&] {
    EXPECT_EQ(voq_flash_hdmi_parts(&device, image.data(), 64, image.data(), 64), VOQ_HID_BAD_REPLY);
  });
  EXPECT_EQ(console.err, "");
  // Neither a leave for the part nor the (0, 17) write that closes a successful run appears, and
  // part 3 isn't started although its image was passed. The mute is restored all the same.
  EXPECT_EQ(writes(), (std::vector<std::vector<int>>{{1, 5, 1},
                                                     {0, 18, 0},
                                                     {0, 8, 17},
                                                     {0, 8, 17},
                                                     {0, 8, 17},
                                                     {0, 8, 17},
                                                     {0, 8, 17},
                                                     {0, 8, 17},
                                                     {1, 5, 0}}));
  EXPECT_EQ(box.hdmiPartsWrittenCount(), 0);
  expectTimeOutsBalanced();
}

TEST_F(HdmiFlash, PartsWithoutImagesStillPauseAndFinish) {
  const uint64_t before = base_clock_now_us();
  EXPECT_EQ(voq_flash_hdmi_parts(&device, nullptr, 0, nullptr, 0), VOQ_OK);
  // The 4 s are on the virtual clock and pass even though there is nothing to write; the closing
  // write at (0, 17) is what the box counts.
  EXPECT_GE(base_clock_now_us() - before, 4000000u);
  EXPECT_EQ(writes(), (std::vector<std::vector<int>>{{1, 5, 1}, {0, 17, 0}, {1, 5, 0}}));
  EXPECT_EQ(box.hdmiPartsWrittenCount(), 1);
}

TEST_F(HdmiFlash, BothPartsInTurn) {
  const std::vector<uint8_t> part3 = counting(20);
  const voq_firmware_image hdcp = voq_firmware_hdmi_hdcp();
  const Console console = captureConsole(
      [&] { EXPECT_EQ(voq_flash_hdmi_parts(&device, hdcp.data, hdcp.size, part3.data(), 20), VOQ_OK); });
  EXPECT_NE(console.out.find("Info: enter HDMI part 3 flash writer\n"), std::string::npos);
  // Of 20 bytes the first chunk gives 1600 / 20 = 80 percent; the second would give 160 and is
  // shown as 100.
  EXPECT_EQ(progressOf(console.out, "Info: writing HDMI part 3 flash memory  "),
            (std::vector<int>{0, 80, 100}));
  EXPECT_EQ(box.hdmiImage(HdmiImage::Part2), bytesOf(hdcp));
  EXPECT_EQ(box.hdmiImage(HdmiImage::Part3), part3);
  // The missing version marker is noted by the box only; the writer itself still returns VOQ_OK.
  ASSERT_EQ(box.violationLog().size(), 1u);
  EXPECT_EQ(box.violationLog()[0].text, "HDMI part 3 image without a valid version marker");
}

}  // namespace
