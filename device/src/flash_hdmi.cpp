/*
 * Updates the HDMI firmware while the box keeps running its application. There are two routes, one
 * for the microcontroller image and one for parts 2 and 3, and both send their data through the
 * same chunk loop with retries. Each route reads the mute state, mutes the box, enters a writer,
 * sends the image, leaves the writer and puts the old mute state back. Every phase pushes its own
 * time-out and pops it before the next one, so pushes and pops must stay paired.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "device_internal.h"
#include "flash_progress.h"
#include "hid_internal.h"
#include "voq_hdmi_flash.h"

namespace {

constexpr int kWriterTimeoutMs = 2000;
constexpr int kLeaveTimeoutMs = 3000;
constexpr int kPartEnterTimeoutMs = 1000;
constexpr int kPartChunkTimeoutMs = 10000;
constexpr int kChunkAttempts = 5;
constexpr uint32_t kPartPauseUs = 2000000;

const uint16_t kWriter = voq_hid_address(0, 7);
const uint16_t kChunk = voq_hid_address(0, 8);
const uint16_t kPartsWritten = voq_hid_address(0, 17);
const uint16_t kPartEnter = voq_hid_address(0, 18);
const uint16_t kPartExit = voq_hid_address(0, 19);
const uint16_t kMute = voq_hid_address(1, 5);

// All three values go to the same address: one byte both enters the writer and leaves it with the
// outcome.
enum WriterState : uint8_t { kEnter = 0, kLeaveAfterSuccess = 1, kLeaveAfterFailure = 2 };

// Sends the image in 16-byte chunks, each tried up to five times, showing
// the progress. 0 or the last failure of the chunk that gave up.
int sendChunks(voq_hid* hid, const uint8_t* image, size_t length, bool isPart, FlashProgress& progress) {
  for (size_t offset = 0; offset < length; offset += VOQ_HDMI_CHUNK) {
    // Zeroed for each chunk, but only count bytes are sent, so a short last chunk is not padded on
    // the wire.
    uint8_t chunk[VOQ_HDMI_CHUNK] = {};
    const size_t count = std::min<size_t>(VOQ_HDMI_CHUNK, length - offset);
    std::memcpy(chunk, image + offset, count);
    int result = 0;
    for (int attempt = 0; attempt < kChunkAttempts; ++attempt) {
      // A retry repeats the same offset and data, so it aims at the same place in flash.
      result =
          voq_hdmi_write_chunk(hid, static_cast<uint32_t>(offset), chunk, static_cast<int>(count), isPart);
      if (result == 0) break;
    }
    if (result != 0) return result;
    // Percent after this chunk, 1600 being 16 * 100: offset 16 of 64 bytes gives 3200 / 64 = 50.
    // The 64-bit product cannot overflow for large images, and an empty image never gets here to
    // divide by 0.
    progress.show((static_cast<uint64_t>(offset) * 100 + 1600) / length);
  }
  return 0;
}

// The box must run its application and be on.
bool canFlash(voq_device* device) {
  voq_hid* hid = voq_device_hid(device);
  int power = 0;
  return hid && hid->mode == VOQ_HID_MODE_APPLICATION && voq_get_power_state(device, &power) == VOQ_OK &&
         power != 0;
}

// The mute byte, or the read's failure (never 0).
int readMute(voq_hid* hid, uint8_t* mute) {
  const int count = voq_hid_read(hid, kMute, mute, 1);
  if (count == 1) return 0;
  // An empty reply counts as a failure; passing on its 0 would look like success with no mute
  // value read.
  return count < 0 ? count : VOQ_FAILED;
}

// Mutes the box, enters the writer, sends the image and leaves the writer;
// the time-outs are the writer's own. A failed mute read (muteResult) stops
// before the writer is entered. 0 or the first failure.
int flashMicrocontroller(voq_hid* hid, const uint8_t* image, size_t length, int muteResult) {
  int result = muteResult != 0 ? muteResult : voq_hid_write_u8(hid, kMute, 1);
  // Pushed even when muting has failed, so that the pop below always has its partner.
  voq_hid_push_timeout(hid, kWriterTimeoutMs);
  if (result == 0) {
    std::printf("Info: enter HDMI flash writer\n");
    std::fflush(stdout);
    result = voq_hdmi_writer_enter(hid);
  }
  if (result != 0) std::fprintf(stderr, "Error: could not start the HDMI flash writer (%d)\n", result);
  if (result == 0) {
    FlashProgress progress("Info: writing HDMI flash memory         ");
    result = sendChunks(hid, image, length, false, progress);
    progress.finish();
    if (result != 0) std::fprintf(stderr, "Error: failed to write to HDMI flash memory (%d).\n", result);
  }
  voq_hid_pop_timeout(hid);
  voq_hid_push_timeout(hid, kLeaveTimeoutMs);
  if (result != 0) {
    std::fputs("Error: an error occurred while flashing the HDMI firmware\n", stderr);
    // Sent after any failure, even when the writer was not entered. Its own result is dropped so
    // that the caller sees the first error.
    voq_hdmi_writer_exit(hid, 0);
  } else {
    result = voq_hdmi_writer_exit(hid, 1);
    if (result != 0) std::fputs("Error: failed to exit the HDMI flash writer\n", stderr);
  }
  voq_hid_pop_timeout(hid);
  return result;
}

}  // namespace

extern "C" {

int voq_hdmi_writer_enter(voq_hid* hid) { return voq_hid_write_u8(hid, kWriter, kEnter); }

int voq_hdmi_writer_exit(voq_hid* hid, int success) {
  return voq_hid_write_u8(hid, kWriter, success ? kLeaveAfterSuccess : kLeaveAfterFailure);
}

// Sends one chunk as a length byte, a four-byte address with the lowest byte first, the data and a
// checksum. Returns 0 for any reply that is not an error, whatever its length.
int voq_hdmi_write_chunk(voq_hid* hid, uint32_t offset, const uint8_t* data, int length, int is_part) {
  if (!hid) return VOQ_HID_IO;
  if (length < 0 || length > VOQ_HDMI_MAX_CHUNK) return VOQ_HID_TOO_LONG;
  if (length > 0 && !data) return VOQ_HID_IO;
  // Parts are addressed from 0, while the microcontroller image starts at its base address.
  const uint32_t address = offset + (is_part ? 0 : VOQ_HDMI_MICROCONTROLLER_BASE);
  voq_hid_prepare(hid, kChunk, true);
  uint8_t* payload = hid->report + 3;
  // One more than the data length, which leaves room for the checksum; the address bytes are not
  // counted.
  payload[0] = static_cast<uint8_t>(length + 1);
  for (int i = 0; i < 4; ++i) payload[1 + i] = static_cast<uint8_t>(address >> (8 * i));
  unsigned sum = 0;
  for (int i = 0; i < length; ++i) {
    payload[5 + i] = data[i];
    sum += data[i];
  }
  // Makes data and checksum add up to 0 modulo 256: data 01 02 03 sums to 6 and gives 0xFA. A sum
  // of 0 gives 0x100, which the cast turns into 0.
  payload[5 + length] = static_cast<uint8_t>(0x100 - (sum & 0xFF));
  const int replied = voq_hid_exchange(hid);
  return replied < 0 ? replied : 0;
}

int voq_hdmi_part_enter(voq_hid* hid, int part_index) {
  return voq_hid_write_u8(hid, kPartEnter, static_cast<uint8_t>(part_index));
}

int voq_hdmi_part_exit(voq_hid* hid) { return voq_hid_command(hid, kPartExit); }

// Writes one part under three time-outs: a short one to enter, a long one for the chunks and
// another to leave. The index counts from 0 and the messages add 2, so index 0 is shown as part 2.
int voq_flash_hdmi_part(voq_hid* hid, const uint8_t* image, size_t length, int part_index) {
  if (!hid || (!image && length > 0)) return VOQ_HID_IO;
  voq_hid_push_timeout(hid, kPartEnterTimeoutMs);
  std::printf("Info: enter HDMI part %d flash writer\n", part_index + 2);
  std::fflush(stdout);
  int result = voq_hdmi_part_enter(hid, part_index);
  voq_hid_pop_timeout(hid);
  voq_hid_push_timeout(hid, kPartChunkTimeoutMs);
  if (result == 0) {
    char label[64];
    std::snprintf(label, sizeof label, "Info: writing HDMI part %d flash memory  ", part_index + 2);
    FlashProgress progress(label);
    result = sendChunks(hid, image, length, true, progress);
    progress.finish();
  }
  voq_hid_pop_timeout(hid);
  voq_hid_push_timeout(hid, kLeaveTimeoutMs);
  // The exit command is sent only after all chunks went through; a failed part returns its error
  // without it.
  if (result == 0) result = voq_hdmi_part_exit(hid);
  voq_hid_pop_timeout(hid);
  return result;
}

int voq_flash_hdmi(voq_device* device, const uint8_t* image, size_t length) {
  if (!canFlash(device) || (!image && length > 0)) return VOQ_FAILED;
  voq_hid* hid = voq_device_hid(device);
  uint8_t mute = 0;
  const int muteRead = readMute(hid, &mute);
  // A failed mute read is passed in rather than returned at once, so the function still prints its
  // errors and sends the failure exit.
  const int result = flashMicrocontroller(hid, image, length, muteRead);
  // Without a value read there is nothing to restore.
  if (muteRead != 0) return VOQ_FAILED;
  const int restored = voq_hid_write_u8(hid, kMute, mute);
  // A flashing error takes precedence over a failed restore.
  return result != 0 ? result : restored;
}

// A null part is skipped, but the pauses and the closing command still run. Once the mute state
// has been read, it is written back on every path.
int voq_flash_hdmi_parts(voq_device* device, const uint8_t* part2, size_t part2_length, const uint8_t* part3,
                         size_t part3_length) {
  if (!canFlash(device)) return VOQ_FAILED;
  voq_hid* hid = voq_device_hid(device);
  uint8_t mute = 0;
  if (readMute(hid, &mute) != 0) return VOQ_FAILED;
  int result = voq_hid_write_u8(hid, kMute, 1);
  if (result == 0 && part2) result = voq_flash_hdmi_part(hid, part2, part2_length, 0);
  if (result == 0) {
    // The pause separates the two parts and also runs when part 2 was skipped.
    voq_sleep_us(kPartPauseUs);
    if (part3) result = voq_flash_hdmi_part(hid, part3, part3_length, 1);
    if (result == 0) {
      voq_sleep_us(kPartPauseUs);
      // Reached only when each part given was written without error.
      result = voq_hid_command(hid, kPartsWritten);
    }
  }
  const int restored = voq_hid_write_u8(hid, kMute, mute);
  return result != 0 ? result : restored;
}

}  // extern "C"
