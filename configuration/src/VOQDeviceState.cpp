/*
 * Keeps the program's one device state and moves it between offline and connected. voq_open fills
 * deviceRecord and the handle then points at that same member, so the handle doubles as the
 * connected flag, and a reset has to close the device before it wipes the record.
 */
#include "VOQDeviceState.h"

#include <cstring>

namespace {
VOQDeviceState programState;
}

VOQDeviceState& voqState() { return programState; }

void VOQDeviceState::closeDevice() {
  if (deviceHandle) voq_close(deviceHandle);
  deviceHandle = nullptr;
}

bool VOQDeviceState::openDevice() {
  closeDevice();
  deviceHandle = voq_open(&deviceRecord) == VOQ_OK ? &deviceRecord : nullptr;
  return connected();
}

void VOQDeviceState::clearRecords() {
  std::memset(&currentControl, 0, sizeof currentControl);
  std::memset(&currentSetup, 0, sizeof currentSetup);
  std::memset(&currentPresets, 0, sizeof currentPresets);
  std::memset(&currentInputs, 0, sizeof currentInputs);
  std::memset(&currentCalibration, 0, sizeof currentCalibration);
  std::memset(&currentVersion, 0, sizeof currentVersion);
  std::memset(&currentAdhoc, 0, sizeof currentAdhoc);
}

void VOQDeviceState::adoptVersion(const voq_version& version) {
  // The assignment below replaces the whole struct, so the count is saved first.
  const int outputCount = deviceRecord.version.output_count;
  deviceRecord.version = version;
  deviceRecord.version.output_count = outputCount;
}

void resetVOQDeviceState() {
  programState.closeDevice();
  std::memset(&programState.deviceRecord, 0, sizeof programState.deviceRecord);
  programState.clearRecords();
}
