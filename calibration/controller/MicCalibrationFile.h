#pragma once
// Reading a microphone calibration file into the project for the
// Measurement page.

class CALDelegate;

// CALDelegate::readMicCalibrationFile, which it runs; false, with the live
// and working copies unchanged, when no line of the file gave a frequency
// and a level.
bool loadMicCalibrationFile(CALDelegate& delegate, const char* path);
