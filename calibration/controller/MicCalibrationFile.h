#pragma once
// Reading a microphone calibration file into the project for the
// Measurement page.

#include <string>

#include "mic_calibration.h"

class CALDelegate;

// CALDelegate::readMicCalibrationFile, which it runs. Only a curve read in
// full is taken: otherwise the live and working copies stay as they were,
// the curve in use and its switch included. `refusal` gets why a file was
// not read (readMicCalibration).
MicCalReading loadMicCalibrationFile(CALDelegate& delegate, const char* path, std::string* refusal = nullptr);
