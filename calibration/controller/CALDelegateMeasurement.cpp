#include "CALDelegate.h"

// Placeholders until the measurement workflow is built: nothing is measured
// (a test sweep gives 100, no level) and the library is not set up.

namespace {
constexpr float noLevelDbfs = 100.0f;
}

float CALDelegate::testSweep(int) { return noLevelDbfs; }

int CALDelegate::testSweepCallback(const void*, void*, unsigned long, const PaStreamCallbackTimeInfo*,
                                   PaStreamCallbackFlags, void*) {
  return paContinue;
}

void CALDelegate::updateExcitationFilters() {}
void CALDelegate::newMeasurement() {}
void CALDelegate::initCalLibrary(float*, int, int) {}
void CALDelegate::callibSubmitMeasurement(int, unsigned long long*) {}
void CALDelegate::submitAllMeasurements() {}
void CALDelegate::bypassDeviceProcessing() {}
bool CALDelegate::testMeasurement() { return false; }
void CALDelegate::setMeasurementSettings(MeasurementSettings&) {}
