#pragma once
/* The calls the transport makes to reach USB HID, as a table of functions
 * that mirror hidapi's. The default table is the real hidapi; the simulated
 * box installs its own. The transport code above the table is the same for
 * both. */

#include <stddef.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An open HID device of the backend (hidapi's hid_device). */
typedef struct voq_hid_device voq_hid_device;

typedef struct voq_hid_backend {
  int (*init)(void);
  int (*exit)(void);
  /* Non-zero when the bus lists a device with these IDs, whether or not it
   * can be opened (hidapi's hid_enumerate). */
  int (*listed)(unsigned short vendor_id, unsigned short product_id);
  /* Null when no device with these IDs can be opened. */
  voq_hid_device* (*open)(unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number);
  /* Bytes written (data[0] is the report ID), or -1. */
  int (*write)(voq_hid_device* device, const unsigned char* data, size_t length);
  /* Bytes read, 0 when nothing came within timeout_ms, or -1. */
  int (*read_timeout)(voq_hid_device* device, unsigned char* data, size_t length, int timeout_ms);
  void (*close)(voq_hid_device* device);
} voq_hid_backend;

/* Installs a backend (the table is copied); null restores the real hidapi.
 * Not to be called while a device is open. */
void voq_hid_set_backend(const voq_hid_backend* backend);

/* The backend in use. */
const voq_hid_backend* voq_hid_get_backend(void);

#ifdef __cplusplus
}
#endif
