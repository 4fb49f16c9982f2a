#pragma once
// The application object of VOQ Configuration: after the shared start-up it
// creates the command manager, the preferences, the main window (which runs
// the start-up sequence) and the menu bar, and tears them down at shutdown.

#include <memory>

#include "ui/program_application.h"

class VOQMenuBar;
class VOQPreferences;

class VOQControllerApplication : public ui::ProgramApplication {
 public:
  class MainWindow;

  VOQControllerApplication();
  ~VOQControllerApplication() override;

  const juce::String getApplicationName() override { return "VOQ Configuration"; }
  const juce::String getApplicationVersion() override { return "9.0.0"; }
  void shutdown() override;
  // Quit, the window's close button and the system: the edit in progress
  // in any field and a setup edit still waiting reach the box first;
  // offline, edits no file holds are offered for saving first, and Cancel
  // keeps the program running.
  bool mayQuit() final;

  // The running application, or null when there is none.
  static VOQControllerApplication* getApp();

  MainWindow* getMainWindow() const { return mainWindow.get(); }
  VOQPreferences* getPreferences() const { return preferences.get(); }
  juce::ApplicationCommandManager* getCommandManager() const { return commandManager.get(); }
  VOQMenuBar* getMenuBar() const { return menuBar.get(); }

 private:
  juce::Component& startProgram() override;
  // Offline, edits no settings file holds, with what is being typed.
  bool holdsUnsavedWork() final;

  std::unique_ptr<MainWindow> mainWindow;
  std::unique_ptr<VOQPreferences> preferences;
  std::unique_ptr<VOQMenuBar> menuBar;
  std::unique_ptr<juce::ApplicationCommandManager> commandManager;
};
