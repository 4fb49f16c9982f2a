#pragma once
/* Opening and identifying the box, and its device-wide commands.
 *
 * Capabilities depend on the firmware: v = firmware major * 100 + minor
 * (the patch byte never takes part). */

#include <stdint.h>

#include "voq_hid.h"
#include "voq_result.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Model codes the box reports. */
enum {
  VOQ_MODEL_VOQ02A = 577,
  VOQ_MODEL_VOQ04A = 1089,
  VOQ_MODEL_VOQ08A = 2113,
  VOQ_MODEL_ZUMATIC = 4096,
  VOQ_MODEL_VOQ16A = 4161
};

/* Identity of the box, filled by voq_read_version. In bootloader mode only
 * the bootloader version is known. */
typedef struct voq_version {
  uint8_t bootloader_major;
  uint8_t bootloader_minor;
  uint8_t firmware_major;
  uint8_t firmware_minor;
  uint8_t firmware_patch; /* 0 below firmware 3.00 */
  uint8_t dsp_major;
  uint8_t dsp_minor;
  uint8_t hdmi_hardware; /* 0x0B HDMI 1.4, 0x2C HDMI 2.0, 0x38 HDMI 2.0b */
  uint8_t hdmi_firmware_major;
  uint8_t hdmi_firmware_minor;
  uint8_t reserved[6]; /* as received; 0 with the older record layout */
  uint8_t nmr_major;
  uint8_t nmr_minor;
  uint16_t nmr_build1;
  uint16_t nmr_build2;
  uint8_t hardware_revision; /* 0 prototype, 1 MK2, else MK3 */
  uint8_t hardware_flags;    /* bit 7: AES output */
  int32_t model_code;        /* 577, 1089, 2113, 4096 or 4161 */
  int32_t output_count;      /* 2, 4, 8 or 16; set by voq_open, not on the wire */
} voq_version;

/* The open box; all zero when closed. */
typedef struct voq_device {
  voq_version version;
  voq_hid* hid;
} voq_device;

typedef struct voq_network_info {
  uint8_t ipv4[4]; /* as the box sends it: the dotted form's last octet first */
  uint8_t mac[6];  /* in the order shown */
  uint8_t status;
} voq_network_info;

/* Opens the box in whichever personality it has and identifies it.
 * VOQ_OK; VOQ_FAILED when no box answers or it cannot be identified (the
 * record is left zero); VOQ_BAD_ARGUMENT without a record; VOQ_NO_MEMORY.
 * A box the bus lists but that does not open is reported on standard error
 * ("no permission to open the VOQ device; install the udev rule, see
 * README"). */
int voq_open(voq_device* device);

/* Closes the transport and zeroes the record; null is ignored. */
void voq_close(voq_device* device);

/* Reads the version record (0,6) in either layout into *version. VOQ_OK, or
 * VOQ_FAILED for fewer than 19 bytes or no known model code ("Error: could
 * not determine VOQ model." on standard error; *version untouched). The
 * output count is not touched. */
int voq_read_version(voq_device* device, voq_version* version);

/* Raw power byte (1,0): 0 standby, non-zero on. VOQ_OK or VOQ_FAILED. */
int voq_get_power_state(voq_device* device, int* state);

/* Switches the box on (any non-zero) or to standby, waiting up to 5.1 s per
 * attempt. Transport result. */
int voq_set_power(voq_device* device, int on);

/* Restarts the box. Transport result. */
int voq_reset(voq_device* device);

/* Stores the current settings permanently, waiting up to 5 s per attempt.
 * Transport result. */
int voq_save_to_eeprom(voq_device* device);

/* VOQ_OK, or VOQ_FAILED when fewer than 11 bytes arrive. */
int voq_get_network_info(voq_device* device, voq_network_info* info);

/* Measurement routing (mode 0..17) and its flag (0/1). VOQ_OK, or
 * VOQ_FAILED on a failed read or a mode of 18 or more ("Error: invalid
 * measurement mode (%d)." on standard error). */
int voq_get_measurement_mode(voq_device* device, int* mode, int* flag);

/* VOQ_OK when the name holds only A-Z, 0-9, space and ! & * + - . / : ? |
 * (an empty name too), else VOQ_BAD_ARGUMENT. */
int voq_check_name(const char* name);

#ifdef __cplusplus
}
#endif
