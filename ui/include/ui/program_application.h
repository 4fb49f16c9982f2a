#pragma once
// The start-up both programs share. The application object reads the options
// (the command line and VOQ_SIMULATE); a bad option is reported on standard
// error and ends the program with exit code 2. With --simulate the simulated
// box of the chosen model answers the HID protocol, and the program adds its
// own simulators beside it (installSimulators). Then the program builds its
// windows, and when VOQ_SNAPSHOT asks for it the main window is written
// to a PNG and the program quits. A request to quit ends the program.

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/menu_bar_keys.h"

namespace sim {
class Box;
}

namespace ui {

class ProgramApplication : public juce::JUCEApplication {
 public:
  bool moreThanOneInstanceAllowed() override { return false; }
  void initialise(const juce::String& commandLine) final;
  void anotherInstanceStarted(const juce::String&) override {}
  void systemRequestedQuit() override { quit(); }

 protected:
  // The program's own start: builds its windows and returns the main one.
  virtual juce::Component& startProgram() = 0;
  // With --simulate, after the simulated box and before startProgram: the
  // program's own simulators beside that box, kept for the program's run.
  virtual void installSimulators(sim::Box&) {}
};

// A program's main window: its close button asks the application to quit;
// its menu bar opens from the keyboard too.
class ProgramWindow : public juce::DocumentWindow {
 public:
  using DocumentWindow::DocumentWindow;
  void closeButtonPressed() override;

 private:
  MenuBarKeys menuBarKeys{*this};
};

}  // namespace ui
