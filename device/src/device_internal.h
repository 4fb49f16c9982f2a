#pragma once
// Identity helpers shared by the device operations.

#include "voq_device.h"

// Firmware capability number: major * 100 + minor (the patch never counts).
inline int voq_firmware_number(const voq_version* version) {
  return version->firmware_major * 100 + version->firmware_minor;
}

// The code of a model name, compared without regard to case; 0 for a name
// the library does not know.
int voq_model_code_of(const char* name);

// Outputs of a model code; 0 for a code the library does not know.
int voq_model_output_count(int model_code);

// Transport of an open device, or null.
inline voq_hid* voq_device_hid(const voq_device* device) { return device ? device->hid : nullptr; }

// A character of the name alphabet: A-Z, 0-9, space and ! & * + - . / : ? |.
bool voq_name_character_allowed(char c);
