/*
 * Moves a box between its application and its bootloader and keeps the version record in step with
 * the mode. A programming step is passed in as a function and runs between the two switches, under
 * its own time-out.
 */
#include <cstring>

#include "device_internal.h"
#include "flash_internal.h"
#include "voq_bootloader.h"

namespace {

constexpr int kProgrammingTimeoutMs = 200;

}  // namespace

// Keeps the output count, because the bootloader is asked only for its own version and gives no
// model code to derive it from.
void voq_flash_clear_version(voq_device* device) {
  const int32_t outputs = device->version.output_count;
  std::memset(&device->version, 0, sizeof device->version);
  device->version.output_count = outputs;
}

int voq_flash_enter_bootloader(voq_device* device) {
  voq_hid* hid = voq_device_hid(device);
  if (!hid || voq_hid_set_mode(hid, VOQ_HID_MODE_BOOTLOADER) != 0 || hid->mode != VOQ_HID_MODE_BOOTLOADER)
    return VOQ_FAILED;
  voq_flash_clear_version(device);
  return voq_boot_get_version(hid, &device->version.bootloader_major, &device->version.bootloader_minor) == 0
             ? VOQ_OK
             : VOQ_FAILED;
}

int voq_flash_start_application(voq_device* device) {
  voq_hid* hid = voq_device_hid(device);
  if (voq_hid_set_mode(hid, VOQ_HID_MODE_APPLICATION) != 0 || hid->mode != VOQ_HID_MODE_APPLICATION)
    return VOQ_FAILED;
  voq_flash_clear_version(device);
  // The output count stays as it was when the box cannot be identified.
  if (voq_read_version(device, &device->version) != VOQ_OK) return VOQ_FAILED;
  device->version.output_count = voq_model_output_count(device->version.model_code);
  return VOQ_OK;
}

// A failed step returns its own result and leaves the box in the bootloader, so a partly written
// image is not started. The time-out is popped on both paths, before the restart.
int voq_flash_in_bootloader(voq_device* device, const std::function<int(voq_hid*)>& program) {
  if (voq_flash_enter_bootloader(device) != VOQ_OK) return VOQ_FAILED;
  voq_hid* hid = voq_device_hid(device);
  voq_hid_push_timeout(hid, kProgrammingTimeoutMs);
  const int result = program(hid);
  voq_hid_pop_timeout(hid);
  return result != 0 ? result : voq_flash_start_application(device);
}
