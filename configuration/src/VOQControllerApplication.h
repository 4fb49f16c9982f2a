#pragma once
// The application object of VOQ Configuration: it creates the command
// manager, the preferences, the main window (which runs the start-up
// sequence) and the menu bar, and tears them down at shutdown.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class VOQMenuBar;
class VOQPreferences;

class VOQControllerApplication final : public juce::JUCEApplication {
 public:
  class MainWindow;

  VOQControllerApplication();
  ~VOQControllerApplication() override;

  const juce::String getApplicationName() override { return "VOQ Configuration"; }
  const juce::String getApplicationVersion() override { return "9.0.0"; }
  bool moreThanOneInstanceAllowed() override { return false; }
  void initialise(const juce::String& commandLine) override;
  void shutdown() override;
  void anotherInstanceStarted(const juce::String&) override {}
  void systemRequestedQuit() override { quit(); }

  // The running application, or null when there is none.
  static VOQControllerApplication* getApp();

  MainWindow* getMainWindow() const { return mainWindow.get(); }
  VOQPreferences* getPreferences() const { return preferences.get(); }
  juce::ApplicationCommandManager* getCommandManager() const { return commandManager.get(); }
  VOQMenuBar* getMenuBar() const { return menuBar.get(); }

 private:
  std::unique_ptr<MainWindow> mainWindow;
  std::unique_ptr<VOQPreferences> preferences;
  std::unique_ptr<VOQMenuBar> menuBar;
  std::unique_ptr<juce::ApplicationCommandManager> commandManager;
};
