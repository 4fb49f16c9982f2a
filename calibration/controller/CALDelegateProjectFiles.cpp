#include "CALDelegate.h"

// Placeholder until microphone calibration files are read.

void CALDelegate::readMicCalibrationFile(const char*) {}
