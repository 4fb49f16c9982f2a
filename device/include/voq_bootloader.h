#pragma once
/* Requests to the box's bootloader personality. Each first forces bootloader
 * mode and returns that step's failure. */

#include <stdint.h>

#include "voq_hid.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Bootloader command numbers (report byte 1). */
enum {
  VOQ_BOOT_START_APPLICATION = 0x0C,
  VOQ_BOOT_VERSION = 0x0D
};

/* Reads the bootloader version. 0; on failure both are 0 and the result is
 * VOQ_HID_IO or VOQ_HID_BAD_REPLY (or the mode switch's failure). */
int voq_boot_get_version(voq_hid* hid, uint8_t* major, uint8_t* minor);

#ifdef __cplusplus
}
#endif
