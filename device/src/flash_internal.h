#pragma once
// Steps the flash writers share.

#include <functional>

#include "voq_device.h"

// Clears the version fields of the record, all but the output count.
void voq_flash_clear_version(voq_device* device);

// Switches the box to its bootloader and reads the bootloader's version into
// the record, which then holds nothing else. VOQ_OK or VOQ_FAILED.
int voq_flash_enter_bootloader(voq_device* device);

// Starts the application and identifies the box again. VOQ_OK or
// VOQ_FAILED.
int voq_flash_start_application(voq_device* device);

// Enters the bootloader, runs `program` under the programming read time-out
// and, when it returned 0, starts the application again. VOQ_OK, VOQ_FAILED
// or the failure `program` returned.
int voq_flash_in_bootloader(voq_device* device, const std::function<int(voq_hid*)>& program);
