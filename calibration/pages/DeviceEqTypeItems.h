#pragma once
// The device's equaliser types as choice-box items, in the order of the
// device's type codes (voq_eq_cell::type 0 to 32): item id = code + 1. A list
// of its own: the device table and the calibration library's type names
// follow the same codes but are not shared.

constexpr int kDeviceEqTypeCount = 33;

extern const char* const kDeviceEqTypeItems[kDeviceEqTypeCount];
