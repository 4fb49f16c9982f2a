#include "voq_bootloader.h"

#include <cstring>

namespace {

// Clears the report for a bootloader command.
void prepare(voq_hid* hid, uint8_t command) {
  std::memset(hid->report, 0, sizeof hid->report);
  hid->report[1] = command;
}

}  // namespace

extern "C" {

int voq_boot_get_version(voq_hid* hid, uint8_t* major, uint8_t* minor) {
  uint8_t reply[2] = {0, 0};
  int result = voq_hid_set_mode(hid, VOQ_HID_MODE_BOOTLOADER);
  if (result == 0) {
    prepare(hid, VOQ_BOOT_VERSION);
    const int length = voq_hid_transfer(hid, 1);
    if (length < 0)
      result = VOQ_HID_IO;
    else if (length < 3 || hid->reply[0] != VOQ_BOOT_VERSION)
      result = VOQ_HID_BAD_REPLY;
    else
      std::memcpy(reply, hid->reply + 1, 2);
  }
  if (major) *major = reply[0];
  if (minor) *minor = reply[1];
  return result;
}

}  // extern "C"
