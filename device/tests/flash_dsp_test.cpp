/*
 * Runs voq_flash_dsp against the simulated box and compares what reached its DSP flash, its
 * request log and the console text with expected values. flashedForm rebuilds independently what
 * the flash must hold after a write, so the tests don't rely on the writer's own verify. DspFlash
 * opens the box through FlashTest, usePersona reopens it as another model, and flash runs the
 * writer while capturing its output. Injected faults make the erase, write or read-back fail part
 * way, after which the box must still answer in its bootloader.
 */
#include <string>
#include <vector>

#include "flash_fixture.h"
#include "voq_firmware.h"

namespace {

using devicetest::captureConsole;
using devicetest::Console;
using devicetest::progressOf;
using sim::Fault;
using sim::FaultKind;
using sim::Personality;

// The padding belongs to the label: progressOf and progressLineWellFormed read on directly behind
// it and expect the opening bracket there.
const char* const kWritingDsp = "Info: writing DSP flash memory          ";
const char* const kVerifyingDsp = "Info: verifying DSP flash memory        ";

// Bit order reversed by the 64-bit multiply trick (Sean Anderson, "Bit
// Twiddling Hacks", https://graphics.stanford.edu/~seander/bithacks.html).
uint8_t reversed(uint8_t b) {
  // For 0x01 the mask keeps only bit 17 of the product, and 2^17 modulo 1023 is 2^7, which gives
  // 0x80.
  return static_cast<uint8_t>(((b * 0x0202020202ull) & 0x010884422010ull) % 1023);
}

// The DSP flash after a complete write: header, reversed image, 0xFF up to a
// whole number of 60-byte chunks.
std::vector<uint8_t> flashedForm(const uint8_t* image, size_t length) {
  std::vector<uint8_t> bytes = {'K', 'E', 'S', 'T'};
  // The three fields follow the four letters in little-endian order, so the header takes 4 + 3 * 4
  // = 16 bytes and isn't bit-reversed.
  for (uint32_t field : {static_cast<uint32_t>(length), 16u, 0u})
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(field >> (8 * i)));
  for (size_t i = 0; i < length; ++i) bytes.push_back(reversed(image[i]));
  while (bytes.size() % 60 != 0) bytes.push_back(0xFF);
  return bytes;
}

class DspFlash : public devicetest::FlashTest {
 protected:
  // Starts from DSP version 5.1 so that 6.0 after flashing proves a change. The box is closed and
  // opened again because device.version was read from the former persona, and the logs are cleared
  // last so that requests of the opening aren't counted. A failing ASSERT_EQ here leaves this
  // helper but not the calling test.
  void usePersona(uint16_t model, bool aes) {
    sim::Persona persona = sim::defaultPersona(model);
    persona.dspMajor = 5;
    persona.dspMinor = 1;
    persona.aesOutput = aes;
    box.setPersona(persona);
    voq_close(&device);
    ASSERT_EQ(voq_open(&device), VOQ_OK);
    box.clearLogs();
  }

  // The result is checked inside the lambda, so the caller gets the console text even when the
  // code differs from the expected one.
  Console flash(const uint8_t* image, size_t length, int expected) {
    return captureConsole([&] { EXPECT_EQ(voq_flash_dsp(&device, image, length), expected); });
  }

  Console flash(const voq_firmware_image& image, int expected) {
    return flash(image.data, image.size, expected);
  }
};

TEST_F(DspFlash, EveryModelTakesItsImageAndReportsTheNewVersion) {
  const struct {
    uint16_t model;
    bool aes;
    size_t size;
  } cases[] = {{577, false, 221452},
               {1089, false, 221452},
               {2113, false, 221440},
               {4161, false, 221820},
               {4161, true, 221820}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + (c.aes ? " with AES output" : ""));
    usePersona(c.model, c.aes);
    // Model 4161 has two images of equal size, and the 0x80 flag picks the one for AES output; the
    // size check alone can't tell them apart.
    const voq_firmware_image image = voq_firmware_dsp(c.model, c.aes ? 0x80 : 0);
    ASSERT_EQ(image.size, c.size);
    const Console console = flash(image, VOQ_OK);
    EXPECT_EQ(console.err, "");
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(console.out.rfind("Info: erasing DSP flash memory\n", 0), 0u);
    for (const char* label : {kWritingDsp, kVerifyingDsp}) {
      EXPECT_TRUE(devicetest::progressLineWellFormed(console.out, label)) << label;
      EXPECT_EQ(progressOf(console.out, label).back(), 100) << label;
    }
    EXPECT_EQ(box.dspFlash(), flashedForm(image.data, image.size));
    // Header and image are rounded up to whole 60-byte chunks: 221452 + 16 = 221468 bytes need
    // 3692 write requests.
    EXPECT_EQ(requestsWithCommand(Personality::Bootloader, VOQ_BOOT_WRITE_DSP), (c.size + 16 + 59) / 60);
    // front() is evaluated only when the expectation fails, that is when the log has an entry; the
    // same pattern on an empty log costs nothing.
    EXPECT_TRUE(box.violationLog().empty()) << box.violationLog().front().text;
    EXPECT_EQ(device.hid->mode, VOQ_HID_MODE_APPLICATION);
    EXPECT_EQ(device.version.dsp_major, 6);
    EXPECT_EQ(device.version.dsp_minor, 0);
    EXPECT_EQ(device.version.model_code, c.model);
    expectTimeOutsBalanced();
  }
}

TEST_F(DspFlash, ImageBytesTravelBitReversedBehindAPlainHeader) {
  // The bytes show the reversal by eye: 0xC0 becomes 0x03 and 0x12 becomes 0x48, while 0x00 and
  // 0xFF stay as they are.
  const uint8_t image[] = {0x01, 0xC0, 0x00, 0xFF, 0x12};
  const Console console = flash(image, sizeof image, VOQ_OK);
  const std::vector<uint8_t> flashed = box.dspFlash();
  ASSERT_EQ(flashed.size(), 60u);
  EXPECT_EQ(std::vector<uint8_t>(flashed.begin(), flashed.begin() + 16),
            (std::vector<uint8_t>{'K', 'E', 'S', 'T', 5, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(flashed.begin() + 16, flashed.begin() + 21),
            (std::vector<uint8_t>{0x80, 0x03, 0x00, 0xFF, 0x48}));
  // One chunk of 21 bytes: the progress says 6000 / 21 and shows 100.
  EXPECT_EQ(progressOf(console.out, kWritingDsp), (std::vector<int>{0, 100}));
  // Not a DSP program the box can run.
  EXPECT_EQ(device.version.dsp_major, 0);
  ASSERT_FALSE(box.violationLog().empty());
  EXPECT_EQ(box.violationLog().back().text, "DSP image without a valid version marker");
}

TEST_F(DspFlash, ImageOfAnotherModelLeavesTheDspWithoutFirmware) {
  usePersona(4161, true);
  // The writer returns VOQ_OK because the read-back matches what was sent. The mismatch shows only
  // afterwards, in the box's log and in a DSP version of 0.
  const Console console = flash(voq_firmware_dsp(4161, 0), VOQ_OK);
  EXPECT_EQ(device.version.dsp_major, 0);
  ASSERT_EQ(box.violationLog().size(), 1u);
  EXPECT_EQ(box.violationLog()[0].text, "DSP image for model 4161 in model 4161 with AES output");
}

TEST_F(DspFlash, ReadBackDifferenceNamesTheOffset) {
  Fault fault = Fault::onBootCommand(FaultKind::ReplaceData, VOQ_BOOT_READ_DSP);
  // The replaced reply keeps its command byte, so it passes as an answer and only the data
  // differs.
  fault.data = {VOQ_BOOT_READ_DSP, 0x5A};
  // Requests count from 1: the third read covers offset 2 * 60 = 120, the offset in the message,
  // and the verify stops there after three reads.
  fault.from = 3;
  fault.times = 1;
  box.injectFault(fault);
  const voq_firmware_image image = voq_firmware_dsp(4161, 0);
  const Console console = flash(image, VOQ_FLASH_VERIFY_DIFFERENCE);
  EXPECT_EQ(console.err, "Error: difference found at offset 120.\n");
  EXPECT_EQ(requestsWithCommand(Personality::Bootloader, VOQ_BOOT_READ_DSP), 3u);
  EXPECT_EQ(console.out.back(), '\n');
  expectTimeOutsBalanced();
  EXPECT_TRUE(bootloaderAnswers());
  EXPECT_EQ(device.version.dsp_major, 0);
}

TEST_F(DspFlash, FailingRequestsEndTheWriterWithTheirText) {
  const struct {
    uint8_t command;
    const char* err;
  } cases[] = {
      {VOQ_BOOT_ERASE_DSP, "Error: failed to erase DSP flash memory\n"},
      {VOQ_BOOT_WRITE_DSP, "Error: failed to write DSP flash memory.\n"},
      {VOQ_BOOT_READ_DSP, "Error: failed to read from DSP flash memory.\n"},
  };
  const voq_firmware_image image = voq_firmware_dsp(4161, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.err);
    box.clearFaults();
    Fault fault = Fault::onBootCommand(FaultKind::NoReply, c.command);
    // The erase must fail on its first request. Writes and reads fail on their seventh, so that
    // six chunks have passed and a progress line is open, which the writer still has to end with a
    // newline.
    fault.from = c.command == VOQ_BOOT_ERASE_DSP ? 1 : 7;
    box.injectFault(fault);
    const Console console = flash(image, VOQ_HID_IO);
    EXPECT_EQ(console.err, c.err);
    EXPECT_EQ(console.out.back(), '\n');
    expectTimeOutsBalanced();
    EXPECT_TRUE(bootloaderAnswers());
  }
}

TEST_F(DspFlash, NoBootloaderMeansNothingIsFlashed) {
  // The box comes back as the application it was, so the writer must give up before its first
  // message and before any erase request.
  box.setSwitchOutcome(sim::SwitchOutcome::ReturnsUnchanged);
  const Console console = flash(voq_firmware_dsp(4161, 0), VOQ_FAILED);
  EXPECT_EQ(console.out, "");
  EXPECT_EQ(requestsWithCommand(Personality::Bootloader, VOQ_BOOT_ERASE_DSP), 0u);
  EXPECT_EQ(device.version.firmware_major, 4);
}

TEST_F(DspFlash, PrimitivesCheckTheirLengths) {
  uint8_t data[64] = {};
  // 63 bytes is the longest transfer either primitive takes; 64 is refused as an error instead of
  // being cut short.
  EXPECT_EQ(voq_boot_write_dsp(device.hid, data, 64), VOQ_FAILED);
  EXPECT_EQ(voq_boot_read_dsp(device.hid, data, 64), VOQ_FAILED);
  EXPECT_EQ(voq_boot_erase_dsp(device.hid), 0);
  EXPECT_EQ(voq_boot_write_dsp(device.hid, data, 63), 0);
  EXPECT_EQ(voq_boot_read_dsp(device.hid, data, 63), 0);
}

}  // namespace
