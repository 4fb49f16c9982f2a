#pragma once
// The device records of VOQ Configuration, shared by the whole program: the
// open device (null while offline) and the settings as last read from it,
// written to it or, offline, chosen for the model being edited. The tabs read
// them and change them only through VOQDelegate or the device setters.

#include "voq.h"

struct VOQDeviceState {
  voq_device* deviceHandle;  // points to deviceRecord while connected
  voq_device deviceRecord;   // what voq_open fills
  voq_control currentControl;
  voq_setup currentSetup;
  voq_presets currentPresets;
  voq_inputs currentInputs;
  voq_calibration currentCalibration;
  voq_version currentVersion;  // offline only its model code is set
  voq_adhoc currentAdhoc;

  bool connected() const { return deviceHandle != nullptr; }
  // The model every model-dependent operation uses.
  int modelCode() const { return currentVersion.model_code; }

  // Closes the device when one is open; the program is then offline.
  void closeDevice();
  // Opens the device into deviceRecord; true when connected.
  bool openDevice();
  // Sets every settings record and the version to zero bytes.
  void clearRecords();
  // Copies a version into the device's own record, keeping its output count.
  void adoptVersion(const voq_version& version);
};

// The one instance.
VOQDeviceState& voqState();

// Closes the device and zeroes every record (start-up and tests).
void resetVOQDeviceState();
