#include "CALDelegate.h"
#include "CALProgramState.h"
#include "DeviceSend.h"
#include "eq_disable.h"
#include "ui/services.h"

namespace {

int sendOnce(CALProgramState& state) {
  return sendChangedFields(state.deviceHandle, state.live.dsp, state.deviceCopy, state.live.measurement,
                           state.currentCalibration);
}

// The same pass on a worker thread behind "Sending data to VOQ...".
int sendOnceWithProgress(CALProgramState& state) {
  class MyTask final : public ui::ProgressTask {
   public:
    explicit MyTask(CALProgramState& s)
        : ProgressTask("Sending data to VOQ...", false, false, 10000), state(s) {}
    void run() override {
      setProgress(-1.0);
      result = sendOnce(state);
    }
    CALProgramState& state;
    int result = VOQ_OK;
  };
  MyTask task(state);
  task.runThread(juce::Thread::Priority::normal);
  return task.result;
}

}  // namespace

void CALDelegate::sendToVOQ(bool withProgress) {
  CALProgramState& state = programState();
  if (!state.connected()) return;
  state.sendBackup = state.live.dsp;
  DspParams sent = state.live.dsp;
  switchOffDisabledEqCells(sent, state.live);
  state.live.dsp = sent;

  // The live record carries what is sent until the send ends; a retry
  // writes again everything that differs from what the box last took.
  while (state.connected()) {
    if ((withProgress ? sendOnceWithProgress(state) : sendOnce(state)) == VOQ_OK) {
      state.deviceCopy = state.live.dsp;
      break;
    }
    showDeviceError();
  }
  state.live.dsp = state.sendBackup;
}

// Placeholders until reading is built: nothing is read from the box.

void CALDelegate::readFromVOQ() {}
void CALDelegate::buildLoudspeakerList(ProjectState&) {}
void CALDelegate::convertDeviceEqTypes(bool) {}
