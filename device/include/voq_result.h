#pragma once
/* Result codes of the device library.
 *
 * Library operations return VOQ_OK, VOQ_FAILED (a failure or invalid reply
 * data), VOQ_BAD_ARGUMENT or VOQ_NO_MEMORY. Transport failures come back
 * as the negative VOQ_HID_ codes; VOQ_HID_TIMEOUT stays inside
 * voq_hid_transfer (the request primitives report it as VOQ_HID_IO). */

enum { VOQ_OK = 0, VOQ_FAILED = 1, VOQ_BAD_ARGUMENT = 4, VOQ_NO_MEMORY = 5 };

enum {
  /* The report could not be written, no matching reply came, no device is
   * open, or the reopen after a mode switch failed. */
  VOQ_HID_IO = -1,
  /* A mode other than bootloader or application, or no handle given. */
  VOQ_HID_BAD_MODE = -2,
  /* The payload does not fit into one report. */
  VOQ_HID_TOO_LONG = -4,
  /* Every attempt was written whole but no matching reply came in time. */
  VOQ_HID_TIMEOUT = -6,
  /* The reply was too short or did not echo command and index exactly: the
   * device refused the request. */
  VOQ_HID_BAD_REPLY = -7
};
