/*
 * Writes an Intel Hex image into the PIC's flash while the box runs its bootloader, then reads it
 * back to compare. voq_flash_pic_hex parses the text and hands the segment list to voq_flash_pic,
 * which sums the bytes and runs program inside voq_flash_in_bootloader. There the flash is erased,
 * the bootloader version read, and the image walked twice through walkImage, first to write and
 * then to verify. A callback's non-zero result ends its walk and becomes the result of program, so
 * the verify pass only follows a complete write.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "flash_internal.h"
#include "flash_progress.h"
#include "voq_bootloader.h"
#include "voq_flash.h"

namespace {

// The data pointer leads into the segment's own buffer, so a chunk is valid only as long as the
// image is.
struct Chunk {
  uint32_t address;
  const uint8_t* data;
  int length;
};

// Walks every segment in chunks of at most 56 bytes; every chunk counts
// towards the progress. The callbacks return 0 to go on.
template <typename OnChunk, typename OnSegmentEnd>
int walkImage(const ihex_image* image, uint64_t total, FlashProgress& progress, OnChunk onChunk,
              OnSegmentEnd onSegmentEnd) {
  uint64_t walked = 0;
  for (const ihex_image* segment = image; segment; segment = segment->next) {
    const uint32_t size = segment->end - segment->start;
    for (uint32_t offset = 0; offset < size;) {
      // Chunks count from the segment's start, not from an aligned address: 130 bytes give chunks
      // of 56, 56 and 18.
      const int length = static_cast<int>(std::min<uint32_t>(VOQ_BOOT_PIC_CHUNK, size - offset));
      const int result = onChunk(Chunk{segment->start + offset, segment->data + offset, length});
      if (result != 0) return result;
      offset += static_cast<uint32_t>(length);
      walked += static_cast<uint64_t>(length);
      // With a total of 112 bytes the first chunk of 56 shows 50 %. The test keeps a total of 0
      // from dividing by zero.
      progress.show(total > 0 ? walked * 100 / total : 100);
    }
    // Runs once per completed segment, even one without bytes, but not after a chunk that failed.
    const int result = onSegmentEnd();
    if (result != 0) return result;
  }
  return 0;
}

// The lookup's own result is not used; the region starts as VOQ_PIC_REGION_NONE, which stands
// unless the lookup stores another.
int regionOf(uint32_t address) {
  int region = VOQ_PIC_REGION_NONE;
  voq_pic_region(address, &region);
  return region;
}

// The error of a walk, printed after its progress line ends.
struct WalkError {
  char text[96] = "";
  void print() const { std::fputs(text, stderr); }
};

int writeImage(voq_hid* hid, const ihex_image* image, uint64_t total) {
  WalkError error;
  FlashProgress progress("Info: writing PIC flash memory          ");
  const int result = walkImage(
      image, total, progress,
      [&](const Chunk& chunk) {
        // Address of the chunk's last byte, not one past it: 0x1000 with 56 bytes gives 0x1037. A
        // chunk ending exactly at a region's border thus still counts as inside.
        const uint32_t last = chunk.address + static_cast<uint32_t>(chunk.length) - 1;
        const int region = regionOf(chunk.address);
        if (region != regionOf(last)) {
          std::snprintf(error.text, sizeof error.text,
                        "Error: Memory segment spans two different regions (%#x - %#x)\n", chunk.address,
                        last);
          return static_cast<int>(VOQ_HID_IO);
        }
        // Chunks outside program memory are passed over without an error; verifyImage passes over
        // the same ones.
        if (region != VOQ_PIC_REGION_PROGRAM) return 0;
        if (voq_boot_write_pic(hid, chunk.address, chunk.data, chunk.length) == 0) return 0;
        std::snprintf(error.text, sizeof error.text, "Error: failed to write to PIC flash memory.\n");
        return static_cast<int>(VOQ_HID_IO);
      },
      [&] { return voq_boot_end_pic_write(hid); });
  progress.finish();
  error.print();
  return result;
}

int verifyImage(voq_hid* hid, const ihex_image* image, uint64_t total) {
  WalkError error;
  FlashProgress progress("Info: verifying PIC flash memory        ");
  const int result = walkImage(
      image, total, progress,
      [&](const Chunk& chunk) {
        if (regionOf(chunk.address) != VOQ_PIC_REGION_PROGRAM) return 0;
        uint8_t readBack[VOQ_BOOT_PIC_CHUNK];
        // Bytes that a read left unfilled would compare as 0xFF rather than as leftover stack
        // content.
        std::memset(readBack, 0xFF, sizeof readBack);
        if (voq_boot_read_pic(hid, chunk.address, readBack, chunk.length) != 0) {
          std::snprintf(error.text, sizeof error.text, "Error: failed to read from PIC flash memory.\n");
          return static_cast<int>(VOQ_HID_IO);
        }
        if (std::memcmp(readBack, chunk.data, static_cast<size_t>(chunk.length)) == 0) return 0;
        std::snprintf(error.text, sizeof error.text, "Error: difference found at address %#08x\n",
                      chunk.address);
        return static_cast<int>(VOQ_FLASH_VERIFY_DIFFERENCE);
      },
      [] { return 0; });
  progress.finish();
  error.print();
  return result;
}

int program(voq_device* device, voq_hid* hid, const ihex_image* image, uint64_t total) {
  std::printf("Info: erasing PIC flash memory\n");
  std::fflush(stdout);
  // A failed erase shows in the read-back.
  if (voq_boot_erase_pic(hid) != 0) std::fputs("Error: failed to erase PIC flash memory\n", stderr);
  // Asks again after the erase, before any data is sent, and stores the answer in the record. A
  // bootloader that no longer answers ends the run here.
  const int version =
      voq_boot_get_version(hid, &device->version.bootloader_major, &device->version.bootloader_minor);
  if (version != 0) {
    std::printf("Error: failed to read bootloader version after erasing PIC flash memory.\n");
    std::fflush(stdout);
    return version;
  }
  const int written = writeImage(hid, image, total);
  return written != 0 ? written : verifyImage(hid, image, total);
}

}  // namespace

extern "C" {

int voq_flash_pic(voq_device* device, const ihex_image* image) {
  uint64_t total = 0;
  // Counts the bytes of every region, as walkImage does, so that the progress ends at 100 %.
  for (const ihex_image* segment = image; segment; segment = segment->next)
    total += segment->end - segment->start;
  return voq_flash_in_bootloader(device, [&](voq_hid* hid) { return program(device, hid, image, total); });
}

int voq_flash_pic_hex(voq_device* device, const char* text, size_t length) {
  ihex_image* image = nullptr;
  const int parsed = ihex_parse(&image, text, length);
  // The text is parsed completely before the box is touched, so a bad file leaves the flash as it
  // was. The parser's error code is returned unchanged.
  const int result = parsed == 0 ? voq_flash_pic(device, image) : parsed;
  if (parsed != 0) std::fprintf(stderr, "Error: Could not load the Intel Hex buffer, error: %d.\n", parsed);
  // Needed after a failed parse too, since ihex_parse leaves the segments read so far in the list.
  ihex_free(&image);
  return result;
}

}  // extern "C"
