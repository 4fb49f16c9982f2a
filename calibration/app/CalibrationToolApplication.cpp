/*
 * Builds the program's long-lived objects in dependency order at start-up and takes them down in
 * shutdown. The command manager and the preferences are owned here but are also reached through
 * global pointers, which startProgram sets and shutdown clears. Both quit checks commit the
 * focused field first, so that text still being typed counts as a change.
 */
#include "CalibrationToolApplication.h"

#include <memory>

#include "CALMenuBar.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CalibrationProgramWindows.h"
#include "MainWindow.h"
#include "MeasurementSupport.h"
#include "MidiPortBackend.h"
#include "ProgramCommands.h"
#include "TypedEdits.h"
#include "UnsavedChanges.h"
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
  // Needs the manager to exist already, and must go before it: its destructor removes itself from
  // the manager's listeners.
  typedEditsBeforeCommands = std::make_unique<TypedEditsBeforeCommands>(*commandManager);
  installCalibrationProgramWindows();
  preferences = std::make_unique<CALPreferences>(getApplicationName());
  installPreferences(preferences.get());
  warnOfPreferences(*preferences);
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
  // The window lets go of the menu bar before the bar is destroyed.
  if (mainWindow) mainWindow->setMenuBar(nullptr);
  menuBar.reset();
  // The window's destructor stores its bounds through the global preferences and detaches from the
  // command manager's key mappings, so both must outlive it.
  mainWindow.reset();
  // Cleared only if it is still this application's manager; one installed by someone else stays.
  if (::getCommandManager() == commandManager.get()) installCommandManager(nullptr);
  typedEditsBeforeCommands.reset();
  commandManager.reset();
  if (::getPreferences() == preferences.get()) installPreferences(nullptr);
  preferences.reset();
}

void CalibrationToolApplication::updateWindowTitle(juce::DocumentWindow& window, bool connected) {
  window.setName(controllersupport::titleWithoutProjectFile(connected));
}

bool CalibrationToolApplication::mayQuit() {
  if (!mainWindow) return true;
  commitFocusedEdit();
  CALDelegate& delegate = mainWindow->getDelegate();
  if (delegate.testSignalPlays()) delegate.stopNoise(false);
  return mayDropChanges(delegate);
}

bool CalibrationToolApplication::holdsUnsavedWork() {
  if (!mainWindow) return false;
  commitFocusedEdit();
  return !mayDropWithoutAsking();
}
