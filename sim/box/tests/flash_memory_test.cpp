// The box's flash memories through the device library's own requests, and
// the checks the box makes of what it is sent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/clock.h"
#include "sim/box.h"
#include "sim/clock.h"
#include "voq.h"

namespace {

// Drives the box through the library's HID handle, which may be opened under either product ID.
// The clock and backend come before the handle and outlast it.
class FlashMemory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(voq_hid_init(&hid), 0);
    ASSERT_EQ(voq_hid_open_ids(&hid, VOQ_USB_VENDOR_ID, VOQ_USB_BOOTLOADER_PRODUCT_ID,
                               VOQ_USB_APPLICATION_PRODUCT_ID),
              0);
  }
  ~FlashMemory() override { voq_hid_close(&hid); }

  std::vector<std::string> violations() const {
    std::vector<std::string> texts;
    for (const auto& v : box.violationLog()) texts.push_back(v.text);
    return texts;
  }

  // An HDMI chunk as sent, with the checksum given; true when accepted.
  bool sendChunk(uint32_t address, const std::vector<uint8_t>& data, uint8_t checksum) {
    // The report buffer is reused, so bytes left from a longer chunk are cleared first.
    std::fill(std::begin(hid.report), std::end(hid.report), 0);
    hid.report[1] = 0x40;
    hid.report[2] = 8;
    // The length counts the data and the checksum byte, so three data bytes give 4. The address
    // follows, low byte first.
    hid.report[3] = static_cast<uint8_t>(data.size() + 1);
    for (int i = 0; i < 4; ++i) hid.report[4 + i] = static_cast<uint8_t>(address >> (8 * i));
    std::copy(data.begin(), data.end(), hid.report + 8);
    hid.report[8 + data.size()] = checksum;
    // A transfer that succeeds may still bring a refusal, so the first reply byte must be the
    // plain 0x40.
    return voq_hid_transfer(&hid, 1) > 0 && hid.reply[0] == 0x40;
  }

  sim::VirtualClockScope clock;
  sim::Box box;
  sim::BoxBackendScope backend{box};
  voq_hid hid{};
};

TEST_F(FlashMemory, EraseKeepsTheBootloaderSilentForItsDuration) {
  box.setPicEraseDuration(4000000);
  ASSERT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_BOOTLOADER), 0);
  // Taken after the switch to the bootloader, so the time for re-enumeration is not counted as
  // erase time.
  const uint64_t start = base_clock_now_us();
  EXPECT_EQ(voq_boot_erase_pic(&hid), 0);
  const uint64_t took = base_clock_now_us() - start;
  EXPECT_GE(took, 4000000u);
  EXPECT_LT(took, 4100000u);
  // The program region runs from 0x6000 up to, but not including, 0x557F4; erased flash reads as
  // 0xFF.
  EXPECT_EQ(box.picProgram(), std::vector<uint8_t>(0x557F4 - 0x6000, 0xFF));
}

TEST_F(FlashMemory, WritingOnlyClearsBitsAndStaysInTheProgramRegion) {
  box.setPicEraseDuration(0);
  ASSERT_EQ(voq_boot_erase_pic(&hid), 0);
  const uint8_t first[] = {0xF0, 0x0F};
  const uint8_t second[] = {0x3C, 0xFF};
  ASSERT_EQ(voq_boot_write_pic(&hid, 0x6000, first, 2), 0);
  ASSERT_EQ(voq_boot_write_pic(&hid, 0x6000, second, 2), 0);
  uint8_t readBack[3] = {};
  ASSERT_EQ(voq_boot_read_pic(&hid, 0x6000, readBack, 3), 0);
  // A write ANDs with what is there: 0xF0 & 0x3C = 0x30 and 0x0F & 0xFF = 0x0F. The third byte was
  // never written.
  EXPECT_EQ(std::vector<uint8_t>(readBack, readBack + 3), (std::vector<uint8_t>{0x30, 0x0F, 0xFF}));

  // Starts two bytes below the region. The call still returns 0, so only the violation tells that
  // the write was out of place.
  EXPECT_EQ(voq_boot_write_pic(&hid, 0x5FFE, first, 2), 0);
  uint8_t eight[8] = {};
  // Ends at 0x557F8, past 0x557F4. The first four bytes would fit, but the whole write is dropped,
  // so 0x557F0 keeps its 0xFF.
  EXPECT_EQ(voq_boot_write_pic(&hid, 0x557F0, eight, 8), 0);
  EXPECT_EQ(violations(),
            (std::vector<std::string>{"microcontroller write outside region 2 at 0x5FFE (2 bytes)",
                                      "microcontroller write outside region 2 at 0x557F0 (8 bytes)"}));
  EXPECT_EQ(box.picProgram()[0x557F0 - 0x6000], 0xFF);
}

// The verify reads from the start what the writes appended.
TEST_F(FlashMemory, DspWritesAndReadsKeepTheirOwnPositions) {
  std::vector<uint8_t> chunk(60);
  ASSERT_EQ(voq_boot_erase_dsp(&hid), 0);
  for (uint8_t k : {1, 2}) {
    std::fill(chunk.begin(), chunk.end(), k);
    ASSERT_EQ(voq_boot_write_dsp(&hid, chunk.data(), 60), 0);
  }
  // Reads start at 0 although the writes have reached 120. The third read lies past the written
  // data, gives 0xFF and does not make the flash grow.
  for (uint8_t k : {1, 2, 0xFF}) {
    ASSERT_EQ(voq_boot_read_dsp(&hid, chunk.data(), 60), 0);
    EXPECT_EQ(chunk, std::vector<uint8_t>(60, k));
  }
  EXPECT_EQ(box.dspFlash().size(), 120u);
}

TEST_F(FlashMemory, DspImageIsCheckedWhenTheApplicationStarts) {
  // The length 44 fits in the 60 bytes written, so the first row fails on its magic alone; 100 in
  // the second does not fit.
  const struct {
    const char* label;
    std::vector<uint8_t> header;
    std::string violation;
  } cases[] = {
      {"no magic", {'K', 'E', 'S', 'X', 44, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0}, "DSP image without \"KEST\""},
      {"length beyond what was written",
       {'K', 'E', 'S', 'T', 100, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0},
       "DSP image of 100 bytes with 60 bytes written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    box.clearLogs();
    std::vector<uint8_t> chunk = c.header;
    chunk.resize(60, 0);
    ASSERT_EQ(voq_boot_erase_dsp(&hid), 0);
    ASSERT_EQ(voq_boot_write_dsp(&hid, chunk.data(), 60), 0);
    // The image is checked at this switch, not while it is written. A bad one does not keep the
    // application from starting, but the DSP version stays 0.
    ASSERT_EQ(voq_hid_set_mode(&hid, VOQ_HID_MODE_APPLICATION), 0);
    EXPECT_EQ(box.personality(), sim::Personality::Application);
    EXPECT_EQ(violations(), std::vector<std::string>{c.violation});
    EXPECT_EQ(box.persona().dspMajor, 0);
  }
}

TEST_F(FlashMemory, HdmiChunksAreCheckedInOrder) {
  // The bytes add up to 6, and the checksum brings the sum to 0x100: 0xFA here, 0xFC for the
  // single 4 below.
  const std::vector<uint8_t> data = {1, 2, 3};
  EXPECT_FALSE(sendChunk(0, data, 0xFA));
  ASSERT_EQ(voq_hdmi_writer_enter(&hid), 0);
  EXPECT_FALSE(sendChunk(0x3000, data, 0xFB));
  EXPECT_FALSE(sendChunk(0x3010, data, 0xFA));
  EXPECT_TRUE(sendChunk(0x3000, data, 0xFA));
  // Accepted but not appended again: the image below holds 1, 2, 3 once, and the next chunk
  // belongs at 0x3003.
  EXPECT_TRUE(sendChunk(0x3000, data, 0xFA));  // a repeat, as after a lost reply
  EXPECT_TRUE(sendChunk(0x3003, {4}, 0xFC));
  // Leaving as successful returns 0 even though these four bytes hold no valid version marker;
  // that shows only as a violation, and the firmware version stays 0.
  EXPECT_EQ(voq_hdmi_writer_exit(&hid, 1), 0);
  EXPECT_EQ(box.hdmiImage(sim::HdmiImage::Microcontroller), (std::vector<uint8_t>{1, 2, 3, 4}));
  // The writer was left just above, so a second exit is refused.
  EXPECT_EQ(voq_hdmi_writer_exit(&hid, 1), VOQ_HID_BAD_REPLY);
  EXPECT_EQ(voq_hdmi_part_exit(&hid), VOQ_HID_BAD_REPLY);
  EXPECT_EQ(violations(), (std::vector<std::string>{
                              "HDMI chunk at 0x0 outside a flash writer",
                              "HDMI chunk at 0x3000 with a wrong checksum",
                              "HDMI chunk at 0x3010 where 0x3000 comes next",
                              "HDMI microcontroller image without a valid version marker",
                              "HDMI flash writer left after success without being entered",
                              "HDMI part writer left without being entered",
                          }));
  EXPECT_EQ(box.persona().hdmiFirmwareMajor, 0);
}

}  // namespace
