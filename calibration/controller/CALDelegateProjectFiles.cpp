#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "MicCalibrationFile.h"
#include "mic_calibration.h"

// The curve goes into the live project; the working copy then gets the
// whole live measurement block, so the Measurement page applies the block
// the reading left. A file without a readable data line changes neither.
bool loadMicCalibrationFile(CALDelegate& delegate, const char* path) {
  MeasurementSettings& live = programState().live.measurement;
  if (readMicCalibration(path, live) == MicCalReading::noDataLine) return false;
  internals(delegate).workingState.measurement = live;
  return true;
}

void CALDelegate::readMicCalibrationFile(const char* path) { loadMicCalibrationFile(*this, path); }
