#pragma once
// The box's session with VOQ Calibration, shared by the controller's areas.

#include "voq.h"

// The box keeps VOQ Calibration's session flag from firmware 3.1 on (major x
// 1000 + minor at least 3001); on older boxes it is never cleared.
bool deviceKeepsSessionFlag(const voq_device& device);

// Closes the box when one is open; the program is offline afterwards.
void closeDevice();
