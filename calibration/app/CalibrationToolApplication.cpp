#include "CalibrationToolApplication.h"

#include <memory>

#include "CALMenuBar.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "MainWindow.h"
#include "MidiPortBackend.h"
#include "ProgramCommands.h"
#include "project_save.h"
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

// Whether the project is as it was last saved, opened or read from the box:
// the same measurement, and the live project in the form it is saved in (a
// mixer preset's record in its slot, the main configuration in front) equal
// to the saved copy.
bool projectUnchangedSinceSaved() {
  const auto& program = programState();
  if (program.measurementSerial != program.savedMeasurementSerial) return false;
  const auto stored =
      std::make_unique<ProjectState>(projectSaveImage(program.live, program.mainConfiguration));
  return projectsEqualFromDspParams(*stored, program.saved);
}

enum SaveAnswer { cancelAnswer = 0, saveAnswer = 1, dontSaveAnswer = 2 };

}  // namespace

bool CalibrationToolApplication::mayQuit() {
  if (!mainWindow) return true;
  CALDelegate& delegate = mainWindow->getDelegate();
  if (delegate.testSignalPlaying) delegate.stopNoise(false);
  if (programState().live.main.lock != 0 || projectUnchangedSinceSaved()) return true;

  switch (ui::askYesNoCancel(ui::Icon::info, "Do you want to save the changes you made?",
                             "Your changes will be lost if you don't save them.", "Save", "Don't Save",
                             "Cancel")) {
    case saveAnswer:
      if (delegate.comparisonActive) delegate.setMixerSettings(programState().comparisonBackup, false);
      // A save that could not write the files reports itself done after its
      // alert; only a saved copy brought up to date lets the program go.
      return delegate.saveMeasurement() && projectUnchangedSinceSaved();
    case dontSaveAnswer:
      return true;
    default:
      return false;
  }
}
