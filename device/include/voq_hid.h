#pragma once
/* USB HID transport to one box.
 *
 * Every request is one 65-byte output report: [0] report ID 0, [1] command,
 * [2] index, [3..64] payload (cleared before each request). In application
 * mode the command byte holds the address group in bits 0..5 and the write
 * flag in bit 6; the reply (64 bytes) echoes command and index in bytes 0
 * and 1 (bit 7 of byte 0 set when the box refuses) and carries data from
 * byte 2 on. In bootloader mode byte 1 holds the bootloader command and a
 * reply matches on its byte 0 alone.
 *
 * Results: 0 or a byte count for success, else a VOQ_HID_ code
 * (voq_result.h). One thread at a time per handle; every wait goes through
 * the project clock (base/clock.h). */

#include <stdint.h>

#include "voq_hid_backend.h"
#include "voq_result.h"

#ifdef __cplusplus
extern "C" {
#endif

enum { VOQ_HID_MODE_NONE = 0, VOQ_HID_MODE_BOOTLOADER = 1, VOQ_HID_MODE_APPLICATION = 2 };

enum {
  VOQ_HID_REPORT_SIZE = 65,
  VOQ_HID_REPLY_SIZE = 64,
  /* Payload bytes of one report (bytes 3..64), and data bytes of a reply. */
  VOQ_HID_MAX_PAYLOAD = 62,
  VOQ_HID_DEFAULT_RETRIES = 3,
  VOQ_HID_DEFAULT_TIMEOUT_MS = 50,
  /* Unrelated replies skipped within one attempt; the next one ends the
   * attempt like a time-out, so a chattering device cannot hold a transfer. */
  VOQ_HID_MAX_SKIPPED_REPLIES = 64
};

typedef struct voq_hid_timeout_node {
  int timeout_ms;
  struct voq_hid_timeout_node* next;
} voq_hid_timeout_node;

/* The transport handle; its memory belongs to the caller. */
typedef struct voq_hid {
  voq_hid_device* device; /* null when closed or after a failed reopen */
  int mode;               /* VOQ_HID_MODE_ */
  uint16_t vendor_id;
  uint16_t bootloader_product_id;
  uint16_t application_product_id;
  int retries;                         /* extra attempts after the first */
  int read_timeout_ms;                 /* time-out of each single read */
  voq_hid_timeout_node* timeout_stack; /* saved time-outs, most recent first */
  uint8_t report[VOQ_HID_REPORT_SIZE];
  uint8_t reply[VOQ_HID_REPLY_SIZE];
} voq_hid;

/* Address of a parameter: (index << 8) | (group & 0x3F). */
uint16_t voq_hid_address(unsigned group, unsigned index);

/* Fills the defaults (no device, mode 0, IDs 0, 3 retries, 50 ms, empty
 * stack) and initialises the HID backend. 0, or VOQ_HID_BAD_MODE without a
 * handle. */
int voq_hid_init(voq_hid* hid);

/* Stores the IDs and opens the application product ID (mode 2), else the
 * bootloader product ID (mode 1). 0, or VOQ_HID_IO when neither opens. */
int voq_hid_open_ids(voq_hid* hid, uint16_t vendor_id, uint16_t bootloader_product_id,
                     uint16_t application_product_id);

/* Closes the device, exits the HID backend and frees the time-out stack. A
 * null handle is ignored. */
void voq_hid_close(voq_hid* hid);

/* Saves the read time-out and sets a new one (set even when saving fails
 * for lack of memory). Pop restores the last saved value, or 50 ms when the
 * stack is empty. */
void voq_hid_push_timeout(voq_hid* hid, int timeout_ms);
void voq_hid_pop_timeout(voq_hid* hid);

/* Switches the box to mode 1 (bootloader) or 2 (application) and reopens it:
 * the box leaves the bus and comes back under the other product ID. The mode
 * afterwards is that of the product ID that opened, which may differ from
 * the one asked for. 0; VOQ_HID_BAD_MODE for another mode; VOQ_HID_IO when
 * the request failed or the box did not come back (about 10 s of reopen
 * attempts after the 2.5 s or 1.5 s pause); VOQ_HID_BAD_REPLY when the
 * application refused the switch (the handle stays open in mode 2). */
int voq_hid_set_mode(voq_hid* hid, int mode);

/* Sends hid->report and, when await_reply, waits for the matching reply in
 * hid->reply: up to retries + 1 attempts of one write and reads of
 * read_timeout_ms each; unrelated replies are skipped (at most
 * VOQ_HID_MAX_SKIPPED_REPLIES per attempt). Returns the reply's byte count,
 * 0 when no reply is awaited, VOQ_HID_TIMEOUT when every attempt was written
 * whole but unanswered, or VOQ_HID_IO. */
int voq_hid_transfer(voq_hid* hid, int await_reply);

/* Application-mode requests. Each first forces application mode (a failure
 * is returned unchanged), then sends one report and checks the reply's echo.
 * Reads copy at most `capacity` (at most 62) data bytes that the reply
 * actually carried and return their count; writes return 0. Failures:
 * VOQ_HID_IO, VOQ_HID_BAD_REPLY, and VOQ_HID_TOO_LONG for payloads above 62
 * bytes (61 after an argument byte). */
int voq_hid_read(voq_hid* hid, uint16_t address, uint8_t* destination, int capacity);
int voq_hid_read_one_arg(voq_hid* hid, uint16_t address, uint8_t argument, uint8_t* destination,
                         int capacity);
int voq_hid_read_two_args(voq_hid* hid, uint16_t address, uint8_t first, uint8_t second, uint8_t* destination,
                          int capacity);
int voq_hid_command(voq_hid* hid, uint16_t address);
int voq_hid_write_u8(voq_hid* hid, uint16_t address, uint8_t value);
int voq_hid_write_u8x2(voq_hid* hid, uint16_t address, uint8_t argument, uint8_t value);
int voq_hid_write_buf(voq_hid* hid, uint16_t address, const uint8_t* bytes, int length);
int voq_hid_write_u8_buf(voq_hid* hid, uint16_t address, uint8_t argument, const uint8_t* bytes, int length);

/* Blocks the calling thread on the project clock. */
void voq_sleep_us(uint32_t duration_us);

#ifdef __cplusplus
}
#endif
