/*
 * Creates the program's long-lived objects, connects them, and answers whether the program may
 * quit. The main window and the menu bar are handed the command manager by reference, so it is
 * made before them and destroyed after them. Both quit questions go through the window's delegate
 * and have it commit typed edits first, so the answer covers text still in a field.
 */
#include "VOQControllerApplication.h"

#include "MainWindow.h"
#include "VOQMenuBar.h"
#include "VOQPreferences.h"

VOQControllerApplication::VOQControllerApplication() = default;
VOQControllerApplication::~VOQControllerApplication() = default;

VOQControllerApplication* VOQControllerApplication::getApp() {
  return dynamic_cast<VOQControllerApplication*>(juce::JUCEApplicationBase::getInstance());
}

juce::Component& VOQControllerApplication::startProgram() {
  commandManager = std::make_unique<juce::ApplicationCommandManager>();
  preferences = std::make_unique<VOQPreferences>(getApplicationName());
  warnOfPreferences(*preferences);
  mainWindow = std::make_unique<MainWindow>(getApplicationName(), *commandManager);
  menuBar = std::make_unique<VOQMenuBar>(*commandManager);
  // The delegate is reached through the window, so its commands can be registered only once the
  // window exists.
  commandManager->registerAllCommandsForTarget(&mainWindow->getDelegate());
  commandManager->setFirstCommandTarget(&mainWindow->getDelegate());
  mainWindow->startUp();
  // On Linux the menu bar lives inside the main window.
  mainWindow->setMenuBar(menuBar.get());
  return *mainWindow;
}

bool VOQControllerApplication::mayQuit() {
  if (!mainWindow) return true;
  auto& delegate = mainWindow->getDelegate();
  delegate.commitTypedEdits();
  return delegate.mayQuit();
}

bool VOQControllerApplication::holdsUnsavedWork() {
  if (!mainWindow) return false;
  auto& delegate = mainWindow->getDelegate();
  delegate.commitTypedEdits();
  return delegate.hasUnsavedEdits();
}

void VOQControllerApplication::shutdown() {
  // The window was given a plain pointer to the menu bar, so it lets go before the menu bar is
  // destroyed.
  if (mainWindow) mainWindow->setMenuBar(nullptr);
  menuBar.reset();
  mainWindow.reset();
  commandManager.reset();
  preferences.reset();
}
