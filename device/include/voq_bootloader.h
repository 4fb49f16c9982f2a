#pragma once
/* Requests to the box's bootloader personality, which flashes the
 * microcontroller (a PIC) and the DSP. Each first forces bootloader mode and
 * returns that step's failure (VOQ_HID_IO also when the box came back in the
 * other personality).
 *
 * Microcontroller addresses here are byte addresses; on the wire they travel
 * as word addresses (byte address / 2) in four little-endian bytes. The DSP
 * commands work on positions the bootloader keeps: the erase resets them and
 * each write or read moves on by what it transferred. */

#include <stdint.h>

#include "voq_hid.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bootloader command numbers (report byte 1). */
enum {
  VOQ_BOOT_ERASE_PIC = 0x04,
  VOQ_BOOT_WRITE_PIC = 0x05,
  VOQ_BOOT_END_PIC_SEGMENT = 0x06,
  VOQ_BOOT_READ_PIC = 0x07,
  VOQ_BOOT_ERASE_DSP = 0x09,
  VOQ_BOOT_WRITE_DSP = 0x0A,
  VOQ_BOOT_READ_DSP = 0x0B,
  VOQ_BOOT_START_APPLICATION = 0x0C,
  VOQ_BOOT_VERSION = 0x0D
};

enum {
  VOQ_BOOT_PIC_CHUNK = 56, /* most bytes one microcontroller request carries */
  VOQ_BOOT_DSP_CHUNK = 63  /* most bytes one DSP request carries */
};

/* Microcontroller flash regions by byte address. */
enum {
  VOQ_PIC_REGION_NONE = 0,       /* 0x55800 and above: no memory */
  VOQ_PIC_REGION_BOOTLOADER = 1, /* below 0x6000: the bootloader's own */
  VOQ_PIC_REGION_PROGRAM = 2,    /* 0x6000 to 0x557F3: written and verified */
  VOQ_PIC_REGION_CONFIG = 3      /* 0x557F4 to 0x557FF: left alone */
};

/* Reads the bootloader version. 0; on failure both are 0 and the result is
 * VOQ_HID_IO or VOQ_HID_BAD_REPLY (or the mode switch's failure). */
int voq_boot_get_version(voq_hid* hid, uint8_t* major, uint8_t* minor);

/* Erases the microcontroller's program region: writes the request once,
 * waits 3.1 s, then asks for the version up to 100 times (one 50 ms attempt
 * each) until the bootloader answers again. Leaves the retries at 3. 0 once
 * the request was written (also when the bootloader never answered),
 * VOQ_HID_IO when it could not be written. */
int voq_boot_erase_pic(voq_hid* hid);

/* Writes `length` bytes (at most 56) at a byte address; no reply awaited.
 * 0, VOQ_HID_TOO_LONG or VOQ_HID_IO. */
int voq_boot_write_pic(voq_hid* hid, uint32_t byte_address, const uint8_t* data, int length);

/* Reads `length` bytes (at most 56) from a byte address. 0,
 * VOQ_HID_TOO_LONG, VOQ_HID_IO, or VOQ_HID_BAD_REPLY for a reply shorter
 * than length + 8 bytes or not repeating the request. */
int voq_boot_read_pic(voq_hid* hid, uint32_t byte_address, uint8_t* data, int length);

/* Ends a written segment; no reply awaited. 0 or VOQ_HID_IO. */
int voq_boot_end_pic_write(voq_hid* hid);

/* Erases the DSP flash and resets its positions. 0, VOQ_HID_IO or
 * VOQ_HID_BAD_REPLY. */
int voq_boot_erase_dsp(voq_hid* hid);

/* Writes or reads the next `length` DSP bytes (at most 63; the flash writer
 * uses 60). 0; VOQ_FAILED for a longer length; VOQ_HID_IO;
 * VOQ_HID_BAD_REPLY for a short read reply. */
int voq_boot_write_dsp(voq_hid* hid, const uint8_t* data, int length);
int voq_boot_read_dsp(voq_hid* hid, uint8_t* data, int length);

/* The region (VOQ_PIC_REGION_) of a byte address; returns its word address. */
uint32_t voq_pic_region(uint32_t byte_address, int* region);

#ifdef __cplusplus
}
#endif
