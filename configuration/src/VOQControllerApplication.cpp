#include "VOQControllerApplication.h"

#include "MainWindow.h"
#include "VOQMenuBar.h"
#include "VOQPreferences.h"
#include "sim/box.h"
#include "ui/program_options.h"
#include "ui/snapshot.h"

VOQControllerApplication::VOQControllerApplication() = default;
VOQControllerApplication::~VOQControllerApplication() = default;

VOQControllerApplication* VOQControllerApplication::getApp() {
  return dynamic_cast<VOQControllerApplication*>(juce::JUCEApplicationBase::getInstance());
}

void VOQControllerApplication::initialise(const juce::String& commandLine) {
  juce::String error;
  const auto options = ui::programOptionsFromEnvironment(commandLine, error);
  if (!options) {
    std::fprintf(stderr, "Error: %s\n", error.toRawUTF8());
    setApplicationReturnValue(2);
    quit();
    return;
  }
  if (options->simulate) sim::installSimulatedBox(options->simulatedModel.toStdString());

  commandManager = std::make_unique<juce::ApplicationCommandManager>();
  preferences = std::make_unique<VOQPreferences>(getApplicationName());
  mainWindow = std::make_unique<MainWindow>(getApplicationName(), *commandManager);
  menuBar = std::make_unique<VOQMenuBar>(*commandManager);
  commandManager->registerAllCommandsForTarget(&mainWindow->getDelegate());
  commandManager->setFirstCommandTarget(&mainWindow->getDelegate());
  mainWindow->startUp();
  // On Linux the menu bar lives inside the main window.
  mainWindow->setMenuBar(menuBar.get());
  ui::snapshotAndQuitIfAsked(*mainWindow);
}

void VOQControllerApplication::shutdown() {
  if (mainWindow) mainWindow->setMenuBar(nullptr);
  menuBar.reset();
  mainWindow.reset();
  commandManager.reset();
  preferences.reset();
}
