#pragma once

#include "ui/program_application.h"

// The application object of VOQ Calibration.
class CalibrationToolApplication final : public ui::ProgramApplication {
 public:
  class MainWindow;

  CalibrationToolApplication();
  ~CalibrationToolApplication() override;

  const juce::String getApplicationName() override { return "VOQ Calibration"; }
  const juce::String getApplicationVersion() override { return "9.0.0"; }
  void shutdown() override;

  MainWindow* getMainWindow() const { return mainWindow.get(); }

 private:
  juce::Component& startProgram() override;
  void installSimulators() override;

  std::unique_ptr<MainWindow> mainWindow;
};

class CalibrationToolApplication::MainWindow final : public ui::ProgramWindow {
 public:
  explicit MainWindow(const juce::String& title);
};
