#include "CalibrationToolApplication.h"

#include "CALPreferences.h"
#include "MidiPortBackend.h"
#include "sim/simulated_audio.h"

CalibrationToolApplication::CalibrationToolApplication() = default;
CalibrationToolApplication::~CalibrationToolApplication() = default;

juce::Component& CalibrationToolApplication::startProgram() {
  preferences = std::make_unique<CALPreferences>(getApplicationName());
  installPreferences(preferences.get());
  mainWindow = std::make_unique<MainWindow>(getApplicationName());
  return *mainWindow;
}

// The simulated sound card with the room the box feeds, in place before
// playrec is first initialised, and the simulated head tracker.
void CalibrationToolApplication::installSimulators(sim::Box& box) {
  simulatedAudio = std::make_unique<sim::SimulatedAudio>(box);
  Midi::installSimulatedHeadTracker();
}

void CalibrationToolApplication::shutdown() {
  mainWindow.reset();
  if (getPreferences() == preferences.get()) installPreferences(nullptr);
  preferences.reset();
}

void CalibrationToolApplication::updateWindowTitle(juce::DocumentWindow& window, bool connected) {
  auto* app = juce::JUCEApplicationBase::getInstance();
  const juce::String name = app ? app->getApplicationName() : juce::String("VOQ Calibration");
  window.setName(connected ? name : name + " - offline");
}

CalibrationToolApplication::MainWindow::MainWindow(const juce::String& title)
    : ProgramWindow(title, juce::Colour(0xffd3d3d3), DocumentWindow::allButtons) {
  setUsingNativeTitleBar(true);
  setResizable(true, false);
  centreWithSize(800, 600);
  setVisible(true);
}
