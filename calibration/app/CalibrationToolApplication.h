#pragma once

#include <memory>

#include "ui/program_application.h"

class CALPreferences;
namespace sim {
class SimulatedAudio;
}

// The application object of VOQ Calibration.
class CalibrationToolApplication final : public ui::ProgramApplication {
 public:
  class MainWindow;

  CalibrationToolApplication();
  ~CalibrationToolApplication() override;

  const juce::String getApplicationName() override { return "VOQ Calibration"; }
  const juce::String getApplicationVersion() override { return "9.0.0"; }
  // Every launch is an instance of its own.
  bool moreThanOneInstanceAllowed() override { return true; }
  void shutdown() override;

  MainWindow* getMainWindow() const { return mainWindow.get(); }

  // The window's title: the program's name, and " - offline" without a box.
  static void updateWindowTitle(juce::DocumentWindow& window, bool connected);

 private:
  juce::Component& startProgram() override;
  void installSimulators(sim::Box& box) override;

  std::unique_ptr<sim::SimulatedAudio> simulatedAudio;  // with --simulate; outlives every playrec stream
  std::unique_ptr<CALPreferences> preferences;          // installed for getPreferences while the program runs
  std::unique_ptr<MainWindow> mainWindow;
};

class CalibrationToolApplication::MainWindow final : public ui::ProgramWindow {
 public:
  explicit MainWindow(const juce::String& title);
};
