/*
 * Ends the box's session: the flag is cleared while the handle is still open, then the handle is
 * closed and nulled.
 */
#include "DeviceSession.h"

#include "CALDelegate.h"
#include "CALProgramState.h"

namespace {

constexpr int kFirstFirmwareKeepingTheFlag = 3001;

}  // namespace

bool deviceKeepsSessionFlag(const voq_device& device) {
  // Firmware 3.0 gives 3000 and fails; 3.1 gives 3001 and passes.
  return device.version.firmware_major * 1000 + device.version.firmware_minor >= kFirstFirmwareKeepingTheFlag;
}

void closeDevice() {
  CALProgramState& program = programState();
  if (program.deviceHandle) voq_close(program.deviceHandle);
  program.deviceHandle = nullptr;
}

void disconnectDevice(CALDelegate& delegate) {
  CALProgramState& program = programState();
  // The connection is tested again on each turn, before the handle is dereferenced, because the
  // dialog may have closed the box.
  while (program.connected() && deviceKeepsSessionFlag(*program.deviceHandle) &&
         voq_set_session_flag(program.deviceHandle, 0) != VOQ_OK)
    delegate.showDeviceError();
  closeDevice();
}
