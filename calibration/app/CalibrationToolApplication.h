#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// The application object of VOQ Calibration.
class CalibrationToolApplication final : public juce::JUCEApplication {
 public:
  class MainWindow;

  CalibrationToolApplication();
  ~CalibrationToolApplication() override;

  const juce::String getApplicationName() override { return "VOQ Calibration"; }
  const juce::String getApplicationVersion() override { return "9.0.0"; }
  bool moreThanOneInstanceAllowed() override { return false; }
  void initialise(const juce::String& commandLine) override;
  void shutdown() override;
  void anotherInstanceStarted(const juce::String&) override {}
  void systemRequestedQuit() override { quit(); }

 private:
  std::unique_ptr<MainWindow> mainWindow;
};

class CalibrationToolApplication::MainWindow final : public juce::DocumentWindow {
 public:
  explicit MainWindow(const juce::String& title);
  void closeButtonPressed() override;
};
