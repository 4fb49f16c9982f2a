/*
 * Opens a box over USB, finds out what it is and closes it again. Opening creates the transport,
 * connects to a box in either bootloader or application mode and then identifies it through that
 * transport. From a successful open until voq_close the device record owns the transport. The
 * version reader also serves callers that already hold an open device; it leaves output_count
 * alone, which its callers derive from the model code.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "access_internal.h"
#include "device_internal.h"
#include "voq_bootloader.h"
#include "voq_device.h"
#include "voq_usb_ids.h"

namespace {

// The newer layout is read up to byte 25, so the buffer must hold at least 26 bytes.
constexpr int kVersionCapacity = 32;
// The older layout carries the model code in bytes 17 and 18, so a reply under 19 bytes cannot
// name a model.
constexpr int kVersionMinimum = 19;

bool knownModel(int code) { return voq_model_output_count(code) > 0; }

// The two record layouts differ by six reserved bytes after the HDMI version.
void decodeVersion(const uint8_t* data, bool newer, voq_version* version) {
  // The shift applies to what follows the reserved bytes: the model code sits at 17 in the older
  // layout and at 17 + 6 = 23 in the newer one.
  const int shift = newer ? 6 : 0;
  version->firmware_major = data[0];
  version->firmware_minor = data[1];
  version->dsp_major = data[2];
  version->dsp_minor = data[3];
  version->hdmi_hardware = data[4];
  version->hdmi_firmware_major = data[5];
  version->hdmi_firmware_minor = data[6];
  if (newer)
    std::memcpy(version->reserved, data + 7, sizeof version->reserved);
  else
    std::memset(version->reserved, 0, sizeof version->reserved);
  version->nmr_major = data[7 + shift];
  version->nmr_minor = data[8 + shift];
  version->nmr_build1 = voq::u16At(data + 9 + shift);
  version->nmr_build2 = voq::u16At(data + 11 + shift);
  version->bootloader_major = data[13 + shift];
  version->bootloader_minor = data[14 + shift];
  version->hardware_revision = data[15 + shift];
  version->hardware_flags = data[16 + shift];
  version->model_code = voq::u16At(data + 17 + shift);
  // Needs the major and minor decoded above. Firmware 2.45 counts as 245, so its patch is set to 0
  // whatever the byte holds.
  version->firmware_patch = voq_firmware_number(version) >= 300 ? data[19 + shift] : 0;
}

// On Linux a box that is listed but does not open is one whose hidraw node
// the user may not open.
void explainUnopenedBox() {
  const voq_hid_backend* backend = voq_hid_get_backend();
  if (backend->listed(VOQ_USB_VENDOR_ID, VOQ_USB_APPLICATION_PRODUCT_ID) ||
      backend->listed(VOQ_USB_VENDOR_ID, VOQ_USB_BOOTLOADER_PRODUCT_ID))
    std::fputs("no permission to open the VOQ device; install the udev rule, see README\n", stderr);
}

// For a transport that voq_hid_init accepted; when init fails, voq_open deletes the object without
// closing it.
void freeHid(voq_hid* hid) {
  voq_hid_close(hid);
  delete hid;
}

int identify(voq_device* device) {
  std::memset(&device->version, 0, sizeof device->version);
  // A box in the bootloader yields its bootloader version only, so model_code and output_count
  // stay 0 after a successful open.
  if (device->hid->mode == VOQ_HID_MODE_BOOTLOADER)
    return voq_boot_get_version(device->hid, &device->version.bootloader_major,
                                &device->version.bootloader_minor) == 0
               ? VOQ_OK
               : VOQ_FAILED;
  if (voq_hid_set_mode(device->hid, VOQ_HID_MODE_APPLICATION) != 0) return VOQ_FAILED;
  if (voq_read_version(device, &device->version) != VOQ_OK) return VOQ_FAILED;
  device->version.output_count = voq_model_output_count(device->version.model_code);
  return VOQ_OK;
}

}  // namespace

extern "C" {

// Clears the record without looking at it, so a device that is already open must be closed first
// or its transport is lost. On failure the record is left all zero.
int voq_open(voq_device* device) {
  if (!device) return VOQ_BAD_ARGUMENT;
  std::memset(device, 0, sizeof *device);
  auto* hid = new (std::nothrow) voq_hid;
  if (!hid) return VOQ_NO_MEMORY;
  if (voq_hid_init(hid) != 0) {
    delete hid;
    return VOQ_FAILED;
  }
  if (voq_hid_open_ids(hid, VOQ_USB_VENDOR_ID, VOQ_USB_BOOTLOADER_PRODUCT_ID,
                       VOQ_USB_APPLICATION_PRODUCT_ID) != 0) {
    explainUnopenedBox();
    freeHid(hid);
    return VOQ_FAILED;
  }
  // identify reaches the box through this pointer, so it is set before the call and cleared again
  // if the call fails.
  device->hid = hid;
  if (identify(device) != VOQ_OK) {
    freeHid(hid);
    std::memset(device, 0, sizeof *device);
    return VOQ_FAILED;
  }
  return VOQ_OK;
}

void voq_close(voq_device* device) {
  if (!device) return;
  if (device->hid) freeHid(device->hid);
  // The cleared pointer makes a second close harmless.
  std::memset(device, 0, sizeof *device);
}

int voq_read_version(voq_device* device, voq_version* version) {
  voq_hid* hid = voq_device_hid(device);
  if (!hid || !version) return VOQ_FAILED;
  // Bytes the reply did not carry stay 0, which no model code is.
  uint8_t data[kVersionCapacity] = {};
  const int count = voq_hid_read(hid, voq_hid_address(0, 6), data, kVersionCapacity);
  if (count < kVersionMinimum) return VOQ_FAILED;
  // The newer position is tried first. A 19-byte reply leaves bytes 23 and 24 at 0, so it falls
  // through to the older position at 17.
  if (knownModel(voq::u16At(data + 23))) {
    decodeVersion(data, true, version);
  } else if (knownModel(voq::u16At(data + 17))) {
    decodeVersion(data, false, version);
  } else {
    std::fputs("Error: could not determine VOQ model.\n", stderr);
    return VOQ_FAILED;
  }
  return VOQ_OK;
}

}  // extern "C"
