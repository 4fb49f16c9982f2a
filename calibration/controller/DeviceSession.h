#pragma once
// The box's session with VOQ Calibration, shared by the controller's areas.

#include "voq.h"

class CALDelegate;

// The box keeps VOQ Calibration's session flag from firmware 3.1 on (major x
// 1000 + minor at least 3001); on older boxes it is never cleared.
bool deviceKeepsSessionFlag(const voq_device& device);

// Closes the box when one is open; the program is offline afterwards.
void closeDevice();

// Leaves the box as VOQ Calibration found it and closes it: clears the
// session flag when the box keeps one, through the device-error dialog while
// that fails (which may reopen the box or go offline).
void disconnectDevice(CALDelegate& delegate);
