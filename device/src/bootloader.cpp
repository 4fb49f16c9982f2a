/*
 * Builds and sends the requests that erase, write and read the flash of a box in bootloader mode.
 * Each request first makes sure that the bootloader is the personality that answers, then fills
 * the shared hid->report, sends it through voq_hid_transfer and, where an answer is expected,
 * checks hid->reply. The command sits in report byte 1 but in reply byte 0, so echoes are compared
 * with hid->report + 1. Because both buffers belong to the handle, a reply has to be used before
 * the next request overwrites it.
 */
#include <cstring>

#include "voq_bootloader.h"

namespace {

constexpr uint32_t kEraseSettleUs = 3100000;
constexpr int kErasePolls = 100;
constexpr int kErasePollTimeoutMs = 50;

constexpr uint32_t kProgramStart = 0x6000;
constexpr uint32_t kConfigStart = 0x557F4;
constexpr uint32_t kMemoryEnd = 0x55800;

// A mode switch can bring the box back in the other personality; a
// bootloader request must not go to the application.
int enterBootloader(voq_hid* hid) {
  const int result = voq_hid_set_mode(hid, VOQ_HID_MODE_BOOTLOADER);
  if (result != 0) return result;
  return hid->mode == VOQ_HID_MODE_BOOTLOADER ? 0 : VOQ_HID_IO;
}

// Clears the report for a bootloader command.
void prepare(voq_hid* hid, uint8_t command) {
  std::memset(hid->report, 0, sizeof hid->report);
  hid->report[1] = command;
}

// Report bytes 2..6: word address and length of a microcontroller request.
void prepareAddressed(voq_hid* hid, uint8_t command, uint32_t byte_address, int length) {
  prepare(hid, command);
  // The bootloader counts in 16-bit words, sent low byte first: byte address 0x6000 becomes word
  // 0x3000 and travels as 00 30 00 00. Halving drops the lowest bit, so the byte address has to be
  // even.
  const uint32_t word = byte_address / 2;
  for (int i = 0; i < 4; ++i) hid->report[2 + i] = static_cast<uint8_t>(word >> (8 * i));
  hid->report[6] = static_cast<uint8_t>(length);
}

int sendUnanswered(voq_hid* hid) { return voq_hid_transfer(hid, 0) == 0 ? 0 : VOQ_HID_IO; }

// Sends the report and returns the reply's length, or a failure.
int exchange(voq_hid* hid) {
  const int length = voq_hid_transfer(hid, 1);
  // Transport failures of whatever kind, the internal time-out included, leave here as VOQ_HID_IO,
  // while a length of 0 or more passes through.
  return length < 0 ? VOQ_HID_IO : length;
}

}  // namespace

extern "C" {

int voq_boot_get_version(voq_hid* hid, uint8_t* major, uint8_t* minor) {
  // The zeros stand in for the version after a failure, because the outputs are filled on every
  // path. Either pointer may be null, which the erase polling uses.
  uint8_t reply[2] = {0, 0};
  int result = enterBootloader(hid);
  if (result == 0) {
    prepare(hid, VOQ_BOOT_VERSION);
    const int length = exchange(hid);
    if (length < 0)
      result = length;
    else if (length < 3 || hid->reply[0] != VOQ_BOOT_VERSION)
      result = VOQ_HID_BAD_REPLY;
    else
      std::memcpy(reply, hid->reply + 1, 2);
  }
  if (major) *major = reply[0];
  if (minor) *minor = reply[1];
  return result;
}

int voq_boot_erase_pic(voq_hid* hid) {
  const int mode = enterBootloader(hid);
  if (mode != 0) return mode;
  prepare(hid, VOQ_BOOT_ERASE_PIC);
  const int retries = hid->retries;
  // Retries are off while the erase command goes out, and the saved count is put back before the
  // result is looked at, so the early return leaves the handle as it was.
  hid->retries = 0;
  const int written = sendUnanswered(hid);
  hid->retries = retries;
  if (written != 0) return written;

  voq_sleep_us(kEraseSettleUs);
  // The bootloader answers again once the erase is done.
  hid->retries = 0;
  // The short time-out keeps a poll brief while the erase is still running. It is popped after the
  // loop, whether a poll was answered or the 100 polls ran out.
  voq_hid_push_timeout(hid, kErasePollTimeoutMs);
  for (int poll = 0; poll < kErasePolls; ++poll)
    if (voq_boot_get_version(hid, nullptr, nullptr) == 0) break;
  hid->retries = VOQ_HID_DEFAULT_RETRIES;
  voq_hid_pop_timeout(hid);
  return 0;
}

int voq_boot_write_pic(voq_hid* hid, uint32_t byte_address, const uint8_t* data, int length) {
  const int mode = enterBootloader(hid);
  if (mode != 0) return mode;
  // The length is checked only after the mode switch, so a failed switch is reported first. A
  // length of 0 is allowed and needs no data pointer.
  if (length < 0 || length > VOQ_BOOT_PIC_CHUNK) return VOQ_HID_TOO_LONG;
  if (length > 0 && !data) return VOQ_HID_IO;
  prepareAddressed(hid, VOQ_BOOT_WRITE_PIC, byte_address, length);
  // The data end at the report's last byte.
  if (length > 0) std::memcpy(hid->report + VOQ_HID_REPORT_SIZE - length, data, static_cast<size_t>(length));
  return sendUnanswered(hid);
}

int voq_boot_read_pic(voq_hid* hid, uint32_t byte_address, uint8_t* data, int length) {
  const int mode = enterBootloader(hid);
  if (mode != 0) return mode;
  if (length < 0 || length > VOQ_BOOT_PIC_CHUNK) return VOQ_HID_TOO_LONG;
  if (length > 0 && !data) return VOQ_HID_IO;
  prepareAddressed(hid, VOQ_BOOT_READ_PIC, byte_address, length);
  const int replied = exchange(hid);
  if (replied < 0) return replied;
  // The six echoed bytes are the command, the four address bytes and the length, so a reply that
  // belongs to another block is refused.
  if (replied < length + 8 || std::memcmp(hid->reply, hid->report + 1, 6) != 0) return VOQ_HID_BAD_REPLY;
  // The data are aligned to the end of the reply, as they are to the end of the report when
  // writing, so their start moves with the length.
  if (length > 0) std::memcpy(data, hid->reply + VOQ_HID_REPLY_SIZE - length, static_cast<size_t>(length));
  return 0;
}

int voq_boot_end_pic_write(voq_hid* hid) {
  const int mode = enterBootloader(hid);
  if (mode != 0) return mode;
  prepare(hid, VOQ_BOOT_END_PIC_SEGMENT);
  return sendUnanswered(hid);
}

int voq_boot_erase_dsp(voq_hid* hid) {
  const int mode = enterBootloader(hid);
  if (mode != 0) return mode;
  prepare(hid, VOQ_BOOT_ERASE_DSP);
  const int replied = exchange(hid);
  if (replied < 0) return replied;
  // The second byte compared is the zero that prepare left behind the command, so the reply has to
  // begin with the command and a zero.
  return replied >= 2 && std::memcmp(hid->reply, hid->report + 1, 2) == 0 ? 0 : VOQ_HID_BAD_REPLY;
}

int voq_boot_write_dsp(voq_hid* hid, const uint8_t* data, int length) {
  const int mode = enterBootloader(hid);
  if (mode != 0) return mode;
  // A bad length gives the positive VOQ_FAILED here, while transport failures are negative;
  // callers must test for a result other than 0, not for one below it.
  if (length < 0 || length > VOQ_BOOT_DSP_CHUNK) return VOQ_FAILED;
  if (length > 0 && !data) return VOQ_HID_IO;
  prepare(hid, VOQ_BOOT_WRITE_DSP);
  // These chunks carry no address, unlike the microcontroller writes; the data follow the command
  // directly.
  if (length > 0) std::memcpy(hid->report + 2, data, static_cast<size_t>(length));
  const int replied = exchange(hid);
  return replied < 0 ? replied : 0;
}

int voq_boot_read_dsp(voq_hid* hid, uint8_t* data, int length) {
  const int mode = enterBootloader(hid);
  if (mode != 0) return mode;
  if (length < 0 || length > VOQ_BOOT_DSP_CHUNK) return VOQ_FAILED;
  if (length > 0 && !data) return VOQ_HID_IO;
  prepare(hid, VOQ_BOOT_READ_DSP);
  const int replied = exchange(hid);
  if (replied < 0) return replied;
  // The extra byte is the command position in front of the data.
  if (replied < length + 1) return VOQ_HID_BAD_REPLY;
  if (length > 0) std::memcpy(data, hid->reply + 1, static_cast<size_t>(length));
  return 0;
}

uint32_t voq_pic_region(uint32_t byte_address, int* region) {
  if (region) {
    // Each region runs from its start up to, but not including, the next: 0x5FFF is bootloader,
    // 0x6000 program, 0x557F4 configuration and 0x55800 none. The word address is returned for
    // every input, even outside these regions.
    if (byte_address < kProgramStart)
      *region = VOQ_PIC_REGION_BOOTLOADER;
    else if (byte_address < kConfigStart)
      *region = VOQ_PIC_REGION_PROGRAM;
    else if (byte_address < kMemoryEnd)
      *region = VOQ_PIC_REGION_CONFIG;
    else
      *region = VOQ_PIC_REGION_NONE;
  }
  return byte_address / 2;
}

}  // extern "C"
