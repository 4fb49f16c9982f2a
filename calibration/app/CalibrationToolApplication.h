#pragma once
// The application object of VOQ Calibration. After the shared start-up it
// builds the command manager, the preferences, the main window with the
// controller and the menu bar, connects to the box (or lets the user
// continue offline with a model), has the controller read the box, builds
// the main component, restores the window's bounds and the selected tabs,
// and shows the window. Quitting asks to save a changed project. A command,
// and the quit question, find what was typed into the focused field
// committed (TypedEdits.h).

#include <memory>

#include "ui/program_application.h"

namespace sim {
class SimulatedAudio;
}
class CALMenuBar;
class CALPreferences;
class TypedEditsBeforeCommands;

class CalibrationToolApplication : public ui::ProgramApplication {
 public:
  class MainWindow;

  CalibrationToolApplication();
  ~CalibrationToolApplication() override;

  const juce::String getApplicationName() override { return "VOQ Calibration"; }
  const juce::String getApplicationVersion() override { return "9.0.0"; }
  void shutdown() override;

  // The running application, or null when there is none.
  static CalibrationToolApplication* getApp();

  // The window's title: the program's name, and " - offline" without a box.
  static void updateWindowTitle(juce::DocumentWindow& window, bool connected);

  // Commits the focused field and stops a playing test signal, then decides
  // whether the program may quit: at once when the project is locked or
  // unchanged since it was last saved, opened or read from the box; otherwise
  // after the user's answer to the save question (saving first when asked
  // to, and staying when that fails or is cancelled).
  bool mayQuit() final;

  MainWindow* getMainWindow() const { return mainWindow.get(); }
  juce::ApplicationCommandManager* getCommandManager() const { return commandManager.get(); }
  CALMenuBar* getMenuBar() const { return menuBar.get(); }
  // The simulated sound card and room with --simulate, or null.
  sim::SimulatedAudio* getSimulation() const { return simulatedAudio.get(); }

 private:
  // Every launch is an instance of its own.
  bool oneInstancePerUser() const override { return false; }
  juce::Component& startProgram() override;
  void installSimulators(sim::Box& box) override;
  // A changed project that is not locked, with what is being typed.
  bool holdsUnsavedWork() final;

  std::unique_ptr<sim::SimulatedAudio> simulatedAudio;  // with --simulate; outlives every playrec stream
  std::unique_ptr<MainWindow> mainWindow;
  std::unique_ptr<CALPreferences> preferences;  // installed for getPreferences while the program runs
  std::unique_ptr<CALMenuBar> menuBar;
  std::unique_ptr<juce::ApplicationCommandManager> commandManager;
  std::unique_ptr<TypedEditsBeforeCommands> typedEditsBeforeCommands;
};
