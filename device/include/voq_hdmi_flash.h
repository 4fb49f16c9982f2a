#pragma once
/* Flashing the HDMI board while the box runs its application: the board's
 * microcontroller image, and on HDMI 2.0 and 2.0b boards the further parts
 * (part 2 is the HDCP image). Images travel in 16-byte chunks through group
 * 0 requests; the box is muted meanwhile and gets its mute state back on
 * every path where it could be read.
 *
 * Progress lines go to standard output, errors to standard error. */

#include <stddef.h>
#include <stdint.h>

#include "voq_device.h"

#ifdef __cplusplus
extern "C" {
#endif

enum {
  VOQ_HDMI_CHUNK = 16,     /* data bytes per chunk the writers send */
  VOQ_HDMI_MAX_CHUNK = 56, /* most data bytes one chunk request carries */
  /* Added to the chunk offsets of the microcontroller image. */
  VOQ_HDMI_MICROCONTROLLER_BASE = 0x3000
};

/* Flashes the HDMI microcontroller image. VOQ_OK; VOQ_FAILED when the box is
 * not open in application mode, in standby or its mute cannot be read; else
 * the first failure (entering, a chunk that failed five times, leaving, the
 * mute restore). */
int voq_flash_hdmi(voq_device* device, const uint8_t* image, size_t length);

/* Flashes part 2 and part 3 (either may be null), then tells the box the
 * parts are written; 2 s pauses after part 2 and before the end. VOQ_OK;
 * VOQ_FAILED for the preconditions of voq_flash_hdmi; else the first
 * failure. */
int voq_flash_hdmi_parts(voq_device* device, const uint8_t* part2, size_t part2_length, const uint8_t* part3,
                         size_t part3_length);

/* Flashes one part (index 0 for part 2, 1 for part 3): enter, chunks, leave.
 * 0 or the first failure; after a failed chunk the part writer is not
 * left. */
int voq_flash_hdmi_part(voq_hid* hid, const uint8_t* image, size_t length, int part_index);

/* The writer's requests; transport results (voq_hid.h). */
int voq_hdmi_writer_enter(voq_hid* hid);
int voq_hdmi_writer_exit(voq_hid* hid, int success);
/* One chunk of at most 56 bytes at an image offset (VOQ_HDMI_MICROCONTROLLER_BASE
 * added unless it is a part), with its checksum; VOQ_HID_TOO_LONG for more.
 * Unlike the others it does not force application mode. */
int voq_hdmi_write_chunk(voq_hid* hid, uint32_t offset, const uint8_t* data, int length, int is_part);
int voq_hdmi_part_enter(voq_hid* hid, int part_index);
int voq_hdmi_part_exit(voq_hid* hid);

#ifdef __cplusplus
}
#endif
