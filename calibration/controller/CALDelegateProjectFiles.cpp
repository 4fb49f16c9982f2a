#include "CALDelegate.h"
#include "CALProgramState.h"
#include "mic_calibration.h"

// The curve goes into the live project; the working copy then gets the
// whole live measurement block, whatever the outcome, so the Measurement
// page applies the block the reading left.
void CALDelegate::readMicCalibrationFile(const char* path) {
  MeasurementSettings& live = programState().live.measurement;
  readMicCalibration(path, live);
  workingState.measurement = live;
}
