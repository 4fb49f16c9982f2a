/*
 * Programs the DSP flash and checks it by reading it back. The complete flash content, header and
 * converted image, is built in memory before the box leaves its application. Inside the bootloader
 * the flash is erased, written and verified in turn, and the first failure ends the run. The chunk
 * calls carry no offset, so both passes must go through the buffer from its start, in order and
 * without gaps.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "flash_internal.h"
#include "flash_progress.h"
#include "voq_bootloader.h"
#include "voq_flash.h"

namespace {

// Bit i moves to bit 7 - i: 0x01 becomes 0x80 and 0x16 becomes 0x68.
uint8_t bitReversed(uint8_t b) {
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i) r = static_cast<uint8_t>(r | ((b >> i) & 1) << (7 - i));
  return r;
}

// Lowest byte first, whatever the host's byte order: 0x00012345 is stored as 45 23 01 00.
void putU32(uint8_t* bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

// Header and bit-reversed image, as the DSP flash holds them.
std::unique_ptr<uint8_t[]> flashBuffer(const uint8_t* image, size_t length) {
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[length + VOQ_FLASH_DSP_HEADER]);
  if (!buffer) return buffer;
  std::memcpy(buffer.get(), "KEST", 4);
  // The length field counts the image without the header. Header fields are stored as they are;
  // only the image bytes are bit-reversed.
  putU32(buffer.get() + 4, static_cast<uint32_t>(length));
  putU32(buffer.get() + 8, VOQ_FLASH_DSP_HEADER);
  putU32(buffer.get() + 12, 0);
  for (size_t i = 0; i < length; ++i) buffer[VOQ_FLASH_DSP_HEADER + i] = bitReversed(image[i]);
  return buffer;
}

// The bytes of chunk k (from 1) at offset 60 * (k - 1), filled up with 0xFF.
size_t chunkAt(const uint8_t* buffer, size_t total, size_t offset, uint8_t* chunk) {
  // The offset must lie below total, or the subtraction wraps. With 130 bytes the chunks start at
  // 0, 60 and 120; the last has 10 real bytes and 50 of filling, and 10 is returned.
  std::memset(chunk, 0xFF, VOQ_FLASH_DSP_CHUNK);
  const size_t count = std::min<size_t>(VOQ_FLASH_DSP_CHUNK, total - offset);
  std::memcpy(chunk, buffer + offset, count);
  return count;
}

int writeFlash(voq_hid* hid, const uint8_t* buffer, size_t total) {
  FlashProgress progress("Info: writing DSP flash memory          ");
  uint8_t chunk[VOQ_FLASH_DSP_CHUNK];
  uint64_t k = 1;
  for (size_t offset = 0; offset < total; offset += VOQ_FLASH_DSP_CHUNK, ++k) {
    chunkAt(buffer, total, offset, chunk);
    // The full chunk goes out each time, filling included, so the last transfer is as long as the
    // others.
    const int result = voq_boot_write_dsp(hid, chunk, VOQ_FLASH_DSP_CHUNK);
    if (result != 0) {
      std::fputs("Error: failed to write DSP flash memory.\n", stderr);
      progress.finish();
      return result;
    }
    // k chunks of 60 bytes are k * 60 * 100 / total percent: chunk 50 of a 6000-byte buffer gives
    // 50. A partial last chunk counts as a full one.
    progress.show(k * 6000 / total);
  }
  progress.finish();
  return 0;
}

int verifyFlash(voq_hid* hid, const uint8_t* buffer, size_t total) {
  FlashProgress progress("Info: verifying DSP flash memory        ");
  uint8_t expected[VOQ_FLASH_DSP_CHUNK];
  uint8_t readBack[VOQ_FLASH_DSP_CHUNK];
  uint64_t k = 1;
  int result = 0;
  for (size_t offset = 0; offset < total && result == 0; offset += VOQ_FLASH_DSP_CHUNK, ++k) {
    const size_t count = chunkAt(buffer, total, offset, expected);
    std::memset(readBack, 0xFF, sizeof readBack);
    result = voq_boot_read_dsp(hid, readBack, VOQ_FLASH_DSP_CHUNK);
    if (result != 0) {
      std::fputs("Error: failed to read from DSP flash memory.\n", stderr);
    } else if (std::memcmp(readBack, expected, count) != 0) {
      std::fprintf(stderr, "Error: difference found at offset %u.\n", static_cast<unsigned>(offset));
      // A mismatch has its own code, which tells it apart from a failed read, and it ends the
      // loop.
      result = VOQ_FLASH_VERIFY_DIFFERENCE;
    } else {
      progress.show(k * 6000 / total);
    }
  }
  progress.finish();
  return result;
}

int program(voq_hid* hid, const uint8_t* buffer, size_t total) {
  std::printf("Info: erasing DSP flash memory\n");
  // Flushed so that the message shows before the erase call blocks.
  std::fflush(stdout);
  const int erased = voq_boot_erase_dsp(hid);
  if (erased != 0) {
    std::fputs("Error: failed to erase DSP flash memory\n", stderr);
    return erased;
  }
  const int written = writeFlash(hid, buffer, total);
  return written != 0 ? written : verifyFlash(hid, buffer, total);
}

}  // namespace

extern "C" {

int voq_flash_dsp(voq_device* device, const uint8_t* image, size_t length) {
  // The bound keeps header plus image within 32 bits, as the length field needs. A null image is
  // accepted with length 0, which writes the header alone.
  if ((!image && length > 0) || length > UINT32_MAX - VOQ_FLASH_DSP_HEADER) return VOQ_FAILED;
  const std::unique_ptr<uint8_t[]> buffer = flashBuffer(image, length);
  // Running out of memory is noticed here, while the box is still in its application and its flash
  // is unchanged.
  if (!buffer) return VOQ_FAILED;
  return voq_flash_in_bootloader(
      device, [&](voq_hid* hid) { return program(hid, buffer.get(), length + VOQ_FLASH_DSP_HEADER); });
}

}  // extern "C"
