#pragma once
/* Flashing the microcontroller (from an Intel HEX image) and the DSP (from a
 * binary image) through the bootloader. Each writer switches the box to its
 * bootloader, erases, writes in small chunks, reads everything back to
 * verify, and on success starts the application again and identifies the
 * box anew (the record then holds the new firmware's version). After a
 * failure the box is left in its bootloader and the record holds only the
 * bootloader version.
 *
 * Progress lines ("Info: ... [nnn %]", rewritten in place) go to standard
 * output, errors to standard error. The writers block for the whole
 * operation; every wait is on the project clock. */

#include <stddef.h>
#include <stdint.h>

#include "voq_device.h"
#include "voq_ihex.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  /* The read-back differed from the image. */
  VOQ_FLASH_VERIFY_DIFFERENCE = 2,
  /* Data bytes per DSP request. */
  VOQ_FLASH_DSP_CHUNK = 60,
  /* Length of the header in front of the DSP image as flashed. */
  VOQ_FLASH_DSP_HEADER = 16
};

/* Programs the image's bytes in the program region (0x6000 to 0x557F3);
 * bytes elsewhere are walked but not written. VOQ_OK; VOQ_FAILED when the
 * bootloader or its version cannot be reached, or the box cannot be
 * identified afterwards; VOQ_HID_IO for a chunk spanning two regions, a
 * failed write or read-back; the failure of an end-of-segment request or of
 * the version read after the erase; VOQ_FLASH_VERIFY_DIFFERENCE. */
int voq_flash_pic(voq_device* device, const ihex_image* image);

/* Parses the Intel HEX text and flashes it: the parser's failure (reported
 * as "Error: Could not load the Intel Hex buffer, error: %d.") or the
 * result of voq_flash_pic. */
int voq_flash_pic_hex(voq_device* device, const char* text, size_t length);

/* Flashes a DSP image: a 16-byte header ("KEST", the image length u32 LE,
 * 16, 0) and the image with each byte's bit order reversed, in 60-byte
 * chunks (the last one filled up with 0xFF). VOQ_OK; VOQ_FAILED for lack of
 * memory, an unreachable bootloader or a failed identification afterwards;
 * the failing request's result for the erase, a write or a read-back;
 * VOQ_FLASH_VERIFY_DIFFERENCE. */
int voq_flash_dsp(voq_device* device, const uint8_t* image, size_t length);

#ifdef __cplusplus
}
#endif
