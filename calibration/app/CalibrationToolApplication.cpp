#include "CalibrationToolApplication.h"

#include <memory>

#include "CALMenuBar.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "MainWindow.h"
#include "MidiPortBackend.h"
#include "ProgramCommands.h"
#include "sim/simulated_audio.h"
#include "ui/services.h"

CalibrationToolApplication::CalibrationToolApplication() = default;
CalibrationToolApplication::~CalibrationToolApplication() = default;

CalibrationToolApplication* CalibrationToolApplication::getApp() {
  return dynamic_cast<CalibrationToolApplication*>(juce::JUCEApplicationBase::getInstance());
}

juce::Component& CalibrationToolApplication::startProgram() {
  commandManager = std::make_unique<juce::ApplicationCommandManager>();
  installCommandManager(commandManager.get());
  preferences = std::make_unique<CALPreferences>(getApplicationName());
  installPreferences(preferences.get());
  mainWindow = std::make_unique<MainWindow>(getApplicationName(), *commandManager);
  menuBar = std::make_unique<CALMenuBar>(*commandManager);
  // On Linux the menu bar lives inside the main window.
  mainWindow->setMenuBar(menuBar.get());
  commandManager->registerAllCommandsForTarget(&mainWindow->getDelegate());
  commandManager->setFirstCommandTarget(&mainWindow->getDelegate());
  mainWindow->startUp();
  return *mainWindow;
}

// The simulated sound card with the room the box feeds, in place before
// playrec is first initialised, and the simulated head tracker.
void CalibrationToolApplication::installSimulators(sim::Box& box) {
  simulatedAudio = std::make_unique<sim::SimulatedAudio>(box);
  Midi::installSimulatedHeadTracker();
}

void CalibrationToolApplication::shutdown() {
  if (mainWindow) mainWindow->setMenuBar(nullptr);
  menuBar.reset();
  mainWindow.reset();
  if (::getCommandManager() == commandManager.get()) installCommandManager(nullptr);
  commandManager.reset();
  if (::getPreferences() == preferences.get()) installPreferences(nullptr);
  preferences.reset();
}

void CalibrationToolApplication::systemRequestedQuit() {
  if (mayQuit()) quit();
}

void CalibrationToolApplication::updateWindowTitle(juce::DocumentWindow& window, bool connected) {
  auto* app = getApp();
  const juce::String name = app ? app->getApplicationName() : juce::String("VOQ Calibration");
  window.setName(connected ? name : name + " - offline");
}

namespace {

// The live project in the form it is saved in compared with the saved copy:
// while a mixer preset is active the live mixer record is that preset's and
// the main configuration is held aside.
bool projectUnchangedSinceSaved() {
  const auto& program = programState();
  auto stored = std::make_unique<ProjectState>(program.live);
  const int preset = stored->main.preset;
  if (preset >= 0 && preset < PROJECT_PRESETS) {
    stored->presets[preset] = stored->dsp;
    stored->dsp = program.mainConfiguration;
  }
  return projectsEqualFromDspParams(*stored, program.saved);
}

enum SaveAnswer { cancelAnswer = 0, saveAnswer = 1, dontSaveAnswer = 2 };

}  // namespace

bool CalibrationToolApplication::mayQuit() {
  if (!mainWindow) return true;
  CALDelegate& delegate = mainWindow->getDelegate();
  if (delegate.testSignalPlaying) delegate.stopNoise(false);
  const auto& program = programState();
  if (program.live.main.lock != 0) return true;
  if (program.measurementSerial == program.savedMeasurementSerial && projectUnchangedSinceSaved())
    return true;

  switch (ui::askYesNoCancel(ui::Icon::info, "Do you want to save the changes you made?",
                             "Your changes will be lost if you don't save them.", "Save", "Don't Save",
                             "Cancel")) {
    case saveAnswer:
      if (delegate.comparisonActive) delegate.setMixerSettings(programState().comparisonBackup, false);
      return delegate.saveMeasurement();
    case dontSaveAnswer:
      return true;
    default:
      return false;
  }
}
