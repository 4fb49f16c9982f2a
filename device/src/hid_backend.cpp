/*
 * Keeps the one table of HID functions that the transport calls, filled with hidapi wrappers
 * unless voq_hid_set_backend puts another in its place.
 */
#include <hidapi.h>

#include "voq_hid_backend.h"

namespace {

// Device handles are hidapi pointers under another type; they are only cast back, never looked
// into.
hid_device* real(voq_hid_device* device) { return reinterpret_cast<hid_device*>(device); }

voq_hid_backend hidapiBackend() {
  voq_hid_backend backend{};
  backend.init = [] { return hid_init(); };
  backend.exit = [] { return hid_exit(); };
  backend.listed = [](unsigned short vendor_id, unsigned short product_id) {
    hid_device_info* devices = hid_enumerate(vendor_id, product_id);
    hid_free_enumeration(devices);
    return devices ? 1 : 0;
  };
  backend.open = [](unsigned short vendor_id, unsigned short product_id, const wchar_t* serial_number) {
    return reinterpret_cast<voq_hid_device*>(hid_open(vendor_id, product_id, serial_number));
  };
  backend.write = [](voq_hid_device* device, const unsigned char* data, size_t length) {
    return hid_write(real(device), data, length);
  };
  backend.read_timeout = [](voq_hid_device* device, unsigned char* data, size_t length, int timeout_ms) {
    return hid_read_timeout(real(device), data, length, timeout_ms);
  };
  backend.close = [](voq_hid_device* device) { hid_close(real(device)); };
  return backend;
}

// Built on first use, so the table is ready even when nobody has set a backend.
voq_hid_backend& current() {
  static voq_hid_backend backend = hidapiBackend();
  return backend;
}

}  // namespace

extern "C" {

// Copies the table, so the caller's may go away afterwards; null brings hidapi back. Pointers from
// voq_hid_get_backend stay valid and see the new functions. An open device should be closed first,
// as its handle belongs to the backend that opened it.
void voq_hid_set_backend(const voq_hid_backend* backend) { current() = backend ? *backend : hidapiBackend(); }

const voq_hid_backend* voq_hid_get_backend(void) { return &current(); }

}  // extern "C"
