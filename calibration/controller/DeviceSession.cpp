#include "DeviceSession.h"

#include "CALProgramState.h"

namespace {

constexpr int kFirstFirmwareKeepingTheFlag = 3001;

}  // namespace

bool deviceKeepsSessionFlag(const voq_device& device) {
  return device.version.firmware_major * 1000 + device.version.firmware_minor >= kFirstFirmwareKeepingTheFlag;
}

void closeDevice() {
  CALProgramState& program = programState();
  if (program.deviceHandle) voq_close(program.deviceHandle);
  program.deviceHandle = nullptr;
}
