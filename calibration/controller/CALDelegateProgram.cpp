// What the pages read of the program-wide state, and the main window the
// controller retitles.

#include "CALDelegate.h"
#include "CALProgramState.h"

const ProjectState& CALDelegate::liveState() const { return programState().live; }

bool CALDelegate::connected() const { return programState().connected(); }

bool CALDelegate::hasMeasurement() const { return !programState().measurementData.empty(); }

void CALDelegate::setMainWindow(juce::DocumentWindow* window) { programState().mainWindow = window; }

void CALDelegate::forgetMainWindow(const juce::DocumentWindow* window) {
  CALProgramState& state = programState();
  if (state.mainWindow == window) state.mainWindow = nullptr;
}
