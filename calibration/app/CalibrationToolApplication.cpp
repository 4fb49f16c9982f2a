#include "CalibrationToolApplication.h"

#include "MidiPortBackend.h"

CalibrationToolApplication::CalibrationToolApplication() = default;
CalibrationToolApplication::~CalibrationToolApplication() = default;

juce::Component& CalibrationToolApplication::startProgram() {
  mainWindow = std::make_unique<MainWindow>(getApplicationName());
  return *mainWindow;
}

void CalibrationToolApplication::installSimulators() { Midi::installSimulatedHeadTracker(); }

void CalibrationToolApplication::shutdown() { mainWindow.reset(); }

CalibrationToolApplication::MainWindow::MainWindow(const juce::String& title)
    : ProgramWindow(title, juce::Colour(0xffd3d3d3), DocumentWindow::allButtons) {
  setUsingNativeTitleBar(true);
  setResizable(true, false);
  centreWithSize(800, 600);
  setVisible(true);
}
