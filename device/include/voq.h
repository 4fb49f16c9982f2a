#pragma once
/* The device library: USB HID access to the VOQ box. */

#include "voq_bootloader.h"
#include "voq_calibration_access.h"
#include "voq_calibration_commands.h"
#include "voq_device.h"
#include "voq_file.h"
#include "voq_flash.h"
#include "voq_hdmi_flash.h"
#include "voq_hid.h"
#include "voq_hid_backend.h"
#include "voq_ihex.h"
#include "voq_preset_access.h"
#include "voq_records.h"
#include "voq_result.h"
#include "voq_setup_access.h"
#include "voq_speakers.h"
#include "voq_usb_ids.h"
