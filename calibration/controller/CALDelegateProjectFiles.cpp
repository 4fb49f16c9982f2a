#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "MicCalibrationFile.h"

// The curve goes into the live project; the working copy then gets the
// whole live measurement block, so the Measurement page applies the block
// the reading left. A reading that is void changes neither.
MicCalReading loadMicCalibrationFile(CALDelegate& delegate, const char* path, std::string* refusal) {
  MeasurementSettings& live = programState().live.measurement;
  MeasurementSettings read = live;
  const MicCalReading reading = readMicCalibration(path, read, refusal);
  if (reading != MicCalReading::loaded) return reading;
  live = read;
  internals(delegate).workingState.measurement = live;
  return reading;
}

void CALDelegate::readMicCalibrationFile(const char* path) { loadMicCalibrationFile(*this, path); }
