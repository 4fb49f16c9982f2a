/*
 * Feeds Intel HEX text to voq_flash_pic_hex and compares the simulated box's program memory,
 * request log and console output with what the text should produce. segmentsHex builds small texts
 * with chosen borders, and programRegionOf computes the expected memory from the same text. The
 * tests follow the writer's order: parse, switch to the bootloader, erase, wait, write, verify,
 * switch back and identify. A failure in one step must keep the later ones from running, except
 * for a failed erase request, which the verify catches.
 */
#include <string>
#include <vector>

#include "base/clock.h"
#include "flash_fixture.h"
#include "hex_reference.h"
#include "voq_firmware.h"

namespace {

using devicetest::captureConsole;
using devicetest::Console;
using devicetest::hexBytes;
using devicetest::hexRecord;
using devicetest::progressOf;
using sim::Fault;
using sim::FaultKind;
using sim::Personality;

const char* const kWritingPic = "Info: writing PIC flash memory          ";
const char* const kVerifyingPic = "Info: verifying PIC flash memory        ";
// The region is half open: 0x557F3 is its last byte, and 0x557F4 already belongs to the next
// region.
constexpr uint32_t kProgramStart = 0x6000;
constexpr uint32_t kProgramEnd = 0x557F4;

std::string generatedHex() {
  const voq_firmware_image hex = voq_firmware_microcontroller_hex();
  return std::string(reinterpret_cast<const char*>(hex.data), hex.size);
}

// Intel HEX text of one segment per (address, length) pair, with bytes
// derived from their address.
std::string segmentsHex(std::initializer_list<std::pair<uint32_t, uint32_t>> segments) {
  std::string text;
  for (const auto& [start, length] : segments) {
    text += hexRecord(4, 0, {static_cast<uint8_t>(start >> 24), static_cast<uint8_t>(start >> 16)}) + "\n";
    for (uint32_t offset = 0; offset < length; offset += 16) {
      std::vector<uint8_t> data;
      // The last record is cut to the rest of the segment: 12 bytes give one record of 12, and 64
      // bytes give four of 16.
      for (uint32_t a = start + offset; a < start + std::min(length, offset + 16); ++a)
        data.push_back(static_cast<uint8_t>(a * 13 + 1));
      text += hexRecord(0, (start + offset) & 0xFFFF, data) + "\n";
    }
  }
  return text + ":00000001FF\n";
}

// The program region as the bytes of the text leave an erased flash.
std::vector<uint8_t> programRegionOf(const std::string& hex) {
  // Bytes the text doesn't mention stay 0xFF as after an erase, and bytes outside the region are
  // dropped, since the writer must skip them.
  std::vector<uint8_t> region(kProgramEnd - kProgramStart, 0xFF);
  for (const auto& [address, byte] : hexBytes(hex))
    if (address >= kProgramStart && address < kProgramEnd) region[address - kProgramStart] = byte;
  return region;
}

class PicFlash : public devicetest::FlashTest {
 protected:
  void SetUp() override {
    sim::Persona persona = sim::defaultPersona(4161);
    // Firmware 3.9.4 differs from the 4.0.1 of the generated image, so the version read afterwards
    // proves that the new firmware runs. It has to be set before the box is opened.
    persona.setFirmware(3, 9, 4);
    box.setPersona(persona);
    FlashTest::SetUp();
    box.clearLogs();
  }

  Console flash(const std::string& hex, int expected) {
    return captureConsole([&] { EXPECT_EQ(voq_flash_pic_hex(&device, hex.data(), hex.size()), expected); });
  }

  size_t bootRequests(uint8_t command) const { return requestsWithCommand(Personality::Bootloader, command); }
};

TEST_F(PicFlash, GeneratedImageLandsInTheProgramRegionAndTheBoxRunsIt) {
  const std::string hex = generatedHex();
  const uint64_t before = base_clock_now_us();
  const Console console = flash(hex, VOQ_OK);

  EXPECT_EQ(console.err, "");
  EXPECT_EQ(console.out.rfind("Info: erasing PIC flash memory\n", 0), 0u) << console.out;
  for (const char* label : {kWritingPic, kVerifyingPic}) {
    SCOPED_TRACE(label);
    EXPECT_TRUE(devicetest::progressLineWellFormed(console.out, label));
    const std::vector<int> shown = progressOf(console.out, label);
    // Must stop the test here when the label is missing, because front() and back() need a
    // non-empty vector.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.front(), 0);
    EXPECT_EQ(shown.back(), 100);
    // The percentage runs over the whole image and must not start again with each segment.
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
  }
  EXPECT_EQ(box.picProgram(), programRegionOf(hex));
  EXPECT_EQ(box.picSegmentEndCount(), 5);
  EXPECT_TRUE(box.violationLog().empty()) << box.violationLog().front().text;

  // Identified anew, with the flashed firmware.
  EXPECT_EQ(box.personality(), Personality::Application);
  EXPECT_EQ(device.hid->mode, VOQ_HID_MODE_APPLICATION);
  EXPECT_EQ(device.version.firmware_major, 4);
  EXPECT_EQ(device.version.firmware_minor, 0);
  EXPECT_EQ(device.version.firmware_patch, 1);
  EXPECT_EQ(device.version.model_code, 4161);
  EXPECT_EQ(device.version.output_count, 16);
  EXPECT_EQ(device.version.dsp_major, 6);
  expectTimeOutsBalanced();
  // Switches, the erase and some 6000 requests: seconds, on the virtual clock.
  EXPECT_LT(base_clock_now_us() - before, 60000000u);
}

// Chunks of 56 bytes from each segment's start; only those in the program
// region are written, but every one counts towards the progress.
TEST_F(PicFlash, OnlyTheProgramRegionIsWrittenAndVerified) {
  const std::string hex = segmentsHex({{0x5000, 64}, {0x6000, 64}, {0x557F4, 12}});
  const Console console = flash(hex, VOQ_FAILED);  // no version marker: the box keeps its bootloader
  // The segments split into chunks of 56 + 8, 56 + 8 and 12 bytes, 140 in total. The running sums
  // 56, 64, 120, 128 and 140 give 40, 45, 85, 91 and 100 percent, rounded down.
  EXPECT_EQ(progressOf(console.out, kWritingPic), (std::vector<int>{0, 40, 45, 85, 91, 100}));
  EXPECT_EQ(progressOf(console.out, kVerifyingPic), (std::vector<int>{0, 40, 45, 85, 91, 100}));

  std::vector<uint32_t> written;
  for (const auto& record : box.requestLog())
    if (record.report[1] == VOQ_BOOT_WRITE_PIC)
      written.push_back((record.report[2] | record.report[3] << 8 | record.report[4] << 16) * 2);
  EXPECT_EQ(written, (std::vector<uint32_t>{0x6000, 0x6038}));
  EXPECT_EQ(bootRequests(VOQ_BOOT_READ_PIC), 2u);
  // The segment end is reported for the two skipped segments too.
  EXPECT_EQ(box.picSegmentEndCount(), 3);
  EXPECT_EQ(box.picProgram(), programRegionOf(hex));
  EXPECT_TRUE(bootloaderAnswers());
}

TEST_F(PicFlash, ChunkAcrossTwoRegionsIsRefused) {
  // The 32 bytes form one chunk from 0x5FF0 to 0x600F, which crosses the border at 0x6000. It is
  // refused before any write request, but after the erase, so the box is left in its bootloader
  // without firmware.
  const Console console = flash(segmentsHex({{0x5FF0, 32}}), VOQ_HID_IO);
  EXPECT_EQ(console.err, "Error: Memory segment spans two different regions (0x5ff0 - 0x600f)\n");
  EXPECT_EQ(console.out.substr(console.out.find(kWritingPic)), std::string(kWritingPic) + "[  0 %]\n");
  EXPECT_EQ(bootRequests(VOQ_BOOT_WRITE_PIC), 0u);
  EXPECT_EQ(device.version.bootloader_major, box.persona().bootloaderMajor);
  EXPECT_EQ(device.version.firmware_major, 0);
  expectTimeOutsBalanced();
  EXPECT_TRUE(bootloaderAnswers());
}

TEST_F(PicFlash, ReadBackDifferenceNamesTheChunk) {
  // The changed byte lies at 0x603D, inside the second chunk; the message names the start of that
  // chunk, 0x6000 + 56 = 0x6038.
  box.setPicReadBackDifference(0x6038 + 5);
  const Console console = flash(generatedHex(), VOQ_FLASH_VERIFY_DIFFERENCE);
  EXPECT_EQ(console.err, "Error: difference found at address 0x006038\n");
  // One verified chunk is too small a share of the image to reach 1 percent.
  EXPECT_EQ(progressOf(console.out, kVerifyingPic).back(), 0);
  expectTimeOutsBalanced();
  EXPECT_TRUE(bootloaderAnswers());
}

// The writer sleeps 3.1 s after the erase and polls for 5 s more; an erase
// that outlasts both leaves the version read to fail.
TEST_F(PicFlash, EraseThatNeverEndsFailsTheVersionRead) {
  box.setPicEraseDuration(60000000);
  const Console console = flash(generatedHex(), VOQ_HID_IO);
  // This failure is reported on standard output, unlike those of the other steps, so standard
  // error stays empty.
  EXPECT_EQ(console.out,
            "Info: erasing PIC flash memory\n"
            "Error: failed to read bootloader version after erasing PIC flash memory.\n");
  EXPECT_EQ(console.err, "");
  EXPECT_EQ(bootRequests(VOQ_BOOT_VERSION), 1u + 100u + 4u);
  EXPECT_EQ(bootRequests(VOQ_BOOT_WRITE_PIC), 0u);
  expectTimeOutsBalanced();
  // Moves the virtual clock past the end of the 60 s erase, after which the bootloader must answer
  // again.
  base_sleep_ms(60000);
  EXPECT_TRUE(bootloaderAnswers());
}

TEST_F(PicFlash, EraseEndingWithinThePollsIsWaitedFor) {
  // 6 s lies between the fixed sleep of 3.1 s and the end of the polls at 8.1 s, so the test
  // passes only if the polls really wait for the erase.
  box.setPicEraseDuration(6000000);
  const Console console = flash(generatedHex(), VOQ_OK);
  EXPECT_EQ(console.err, "");
  EXPECT_TRUE(box.violationLog().empty()) << box.violationLog().front().text;
}

TEST_F(PicFlash, FailedEraseRequestIsReportedAndTheReadBackDecides) {
  // The writer reports the failed erase and carries on. The flash was not erased, so the read-back
  // differs in the first chunk, and that result is the one returned.
  box.injectFault(Fault::onBootCommand(FaultKind::FailedWrite, VOQ_BOOT_ERASE_PIC));
  const Console console = flash(generatedHex(), VOQ_FLASH_VERIFY_DIFFERENCE);
  EXPECT_EQ(console.err,
            "Error: failed to erase PIC flash memory\n"
            "Error: difference found at address 0x006000\n");
}

TEST_F(PicFlash, FailedWriteStopsTheWriter) {
  Fault fault = Fault::onBootCommand(FaultKind::FailedWrite, VOQ_BOOT_WRITE_PIC);
  // Nine writes pass first, so the progress line is open when the tenth fails; it must still be
  // ended, and the verify must not begin.
  fault.from = 10;
  box.injectFault(fault);
  const Console console = flash(generatedHex(), VOQ_HID_IO);
  EXPECT_EQ(console.err, "Error: failed to write to PIC flash memory.\n");
  EXPECT_EQ(console.out.back(), '\n');
  EXPECT_EQ(console.out.find(kVerifyingPic), std::string::npos);
  EXPECT_TRUE(bootloaderAnswers());
}

TEST_F(PicFlash, FailedReadStopsTheVerify) {
  Fault fault = Fault::onBootCommand(FaultKind::NoReply, VOQ_BOOT_READ_PIC);
  // The third read gets no reply, so the failure comes in the middle of the verify and must put
  // the time-outs back.
  fault.from = 3;
  box.injectFault(fault);
  const Console console = flash(generatedHex(), VOQ_HID_IO);
  EXPECT_EQ(console.err, "Error: failed to read from PIC flash memory.\n");
  expectTimeOutsBalanced();
  EXPECT_TRUE(bootloaderAnswers());
}

TEST_F(PicFlash, NoBootloaderMeansNothingIsFlashed) {
  for (const auto outcome : {sim::SwitchOutcome::ReturnsUnchanged, sim::SwitchOutcome::NeverReturns}) {
    SCOPED_TRACE(outcome == sim::SwitchOutcome::NeverReturns ? "never returns" : "returns unchanged");
    voq_close(&device);
    // The round before may have left the box absent. Switching and presence are restored before
    // the opening, and the outcome under test is set only after it, so that the opening itself
    // succeeds.
    box.setSwitchOutcome(sim::SwitchOutcome::Switches);
    box.setPresence(sim::Presence::Application);
    ASSERT_EQ(voq_open(&device), VOQ_OK);
    box.setSwitchOutcome(outcome);
    box.clearLogs();
    const Console console = flash(generatedHex(), VOQ_FAILED);
    EXPECT_EQ(console.out, "");
    for (const auto& record : box.requestLog()) EXPECT_NE(record.personality, Personality::Bootloader);
  }
}

TEST_F(PicFlash, UnreadableTextIsNotFlashed) {
  // The text lacks the end-of-file record, so the parser runs out of input. This happens before
  // the first request, which leaves the box untouched in its application.
  const std::string hex = hexRecord(0, 0x6000, {1, 2, 3}) + "\n";
  const Console console = flash(hex, VOQ_FAILED);
  EXPECT_EQ(console.err, "Input buffer overflow.\nError: Could not load the Intel Hex buffer, error: 1.\n");
  EXPECT_TRUE(box.requestLog().empty());
}

// A box whose program region holds no valid firmware stays in its
// bootloader, so the writer cannot identify it afterwards.
TEST_F(PicFlash, FirmwareWithoutVersionMarkerDoesNotStart) {
  // Erase, write and verify succeed, hence the empty standard error; VOQ_FAILED comes from the box
  // not returning as an application.
  const Console console = flash(segmentsHex({{0x6000, 200}}), VOQ_FAILED);
  EXPECT_EQ(console.err, "");
  EXPECT_EQ(box.personality(), Personality::Bootloader);
  ASSERT_FALSE(box.violationLog().empty());
  EXPECT_EQ(box.violationLog().back().text, "no valid microcontroller firmware: the bootloader stays");
  EXPECT_EQ(device.version.output_count, 16);
}

TEST_F(PicFlash, PrimitivesCheckTheirLengths) {
  uint8_t data[57] = {};
  // 56 bytes is the longest chunk for both directions, the size the writer cuts segments into.
  EXPECT_EQ(voq_boot_write_pic(device.hid, 0x6000, data, 57), VOQ_HID_TOO_LONG);
  EXPECT_EQ(voq_boot_read_pic(device.hid, 0x6000, data, 57), VOQ_HID_TOO_LONG);
  // No entry expects -1, so a region that isn't filled in fails on the first entry.
  int region = -1;
  const struct {
    uint32_t address;
    // The pairs sit on both sides of each border: 0x5FFF and 0x6000, 0x557F3 and 0x557F4, 0x557FF
    // and 0x55800. Region 0 stands for an address beyond the last region.
    int region;
  } regions[] = {{0, 1}, {0x5FFF, 1}, {0x6000, 2}, {0x557F3, 2}, {0x557F4, 3}, {0x557FF, 3}, {0x55800, 0}};
  for (const auto& r : regions) {
    // The return value is the halved address that requests carry; an odd address rounds down, so
    // 0x5FFF gives 0x2FFF.
    EXPECT_EQ(voq_pic_region(r.address, &region), r.address / 2);
    EXPECT_EQ(region, r.region) << std::hex << r.address;
  }
}

}  // namespace
