#pragma once
// The start-up both programs share. The application object reads the options
// (the command line and VOQ_SIMULATE); a bad option is reported on standard
// error and ends the program with exit code 2. A program that keeps one
// instance per user then takes its lock (instance_lock.h): a later start
// brings the running program's window to the front, says so on standard
// error and quits. A lock that cannot be taken (its folder cannot be
// written, say) is named with the reason on standard error and in a warning
// once the window is up, and the program runs without it. With --simulate
// the simulated box of the chosen model answers the HID protocol, and the
// program adds its own simulators beside it (installSimulators). Then the
// program builds its windows: the questions and progress windows of its
// start-up come up alone, centred on the screen, with no main window behind
// them (there is nothing yet to see or to block), and the main window shows
// once, built (ProgramWindow). When VOQ_SNAPSHOT asks for it the main window
// is written to a PNG and the program quits. Warnings found while it starts
// or runs (warnOnceStarted, warnOfPreferences) are shown once the main window
// is up and no box is, until it ends. A request to quit (Quit, the close
// button, the system) ends the program when it may (mayQuit, which may
// ask); while that question, or any question, chooser or progress window,
// is up, a request asks nothing more and brings that window to the front. From the start of the windows on,
// every X event the program has read goes to its windows at once (x_event_delivery.h). When another X client
// destroys the main window, the program shows it again with everything it held and, when it holds nothing
// unsaved, quits as Quit does: it never runs on without a window. A box whose window another client destroys
// ends as Escape ends it (box_windows.h).

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

#include "ui/menu_bar_keys.h"

namespace sim {
class Box;
}

namespace ui {

class InstanceLock;
class PreferencesFile;
class ProgramWarnings;
class XEventDelivery;

class ProgramApplication : public juce::JUCEApplication {
 public:
  ProgramApplication();
  ~ProgramApplication() override;

  // JUCE's own guard locks for every user of the machine and cannot reach
  // the running instance on Linux: initialise keeps one instance per user
  // instead (oneInstancePerUser).
  bool moreThanOneInstanceAllowed() final { return true; }
  void initialise(const juce::String& commandLine) final;
  // The main window comes to the front, behind any box that blocks it.
  void anotherInstanceStarted(const juce::String& commandLine) final;
  void systemRequestedQuit() final;

  // Whether the program may end now; may ask the user first (the save
  // question).
  virtual bool mayQuit() { return true; }

 protected:
  // False lets every start run as an instance of its own.
  virtual bool oneInstancePerUser() const { return true; }
  // The program's own start: builds its windows and returns the main one.
  virtual juce::Component& startProgram() = 0;
  // With --simulate, after the simulated box and before startProgram: the
  // program's own simulators beside that box, kept for the program's run.
  virtual void installSimulators(sim::Box&) {}
  // Whether the program holds work that quitting now would lose, so that it
  // would ask first; takes in what is being typed.
  virtual bool holdsUnsavedWork() { return false; }
  // Ends the message loop, and so the program. Tests, which run the program
  // in their own process, count the request instead.
  virtual void endProgram() { quit(); }
  // The warning (nothing when empty) is shown once the main window is up
  // and no other box is; none once the program ends.
  void warnOnceStarted(const juce::String& message);
  // From startProgram, with the program's preferences: the warning of their
  // start, and each of a later save (from any thread), as warnOnceStarted.
  void warnOfPreferences(PreferencesFile& preferences);

 private:
  // False after handing the start over to the running instance.
  bool takeInstanceLock(const juce::String& commandLine);
  // The main window's native window (this handle) is gone: a new one shows
  // the same window, and a program with nothing unsaved quits.
  void mainWindowDestroyed(void* handle);
  // The main window on the screen, in front, or behind a box that blocks it.
  void showMainWindow();
  // mainWindowDestroyed runs when the server tells of its native window's end.
  void watchMainWindow();

  std::unique_ptr<InstanceLock> instanceLock_;
  std::shared_ptr<ProgramWarnings> warnings_;
  // From the start of the windows to the program's end.
  std::unique_ptr<XEventDelivery> xEventDelivery_;
  juce::Component::SafePointer<juce::Component> mainWindow_;
  bool askingToQuit_ = false;
};

// A program's main window, with the system's title bar: its close button
// asks the application to quit; its menu bar opens from the keyboard too.
// It goes on the screen once, built: it stays off the desktop until it is
// first shown, so that its first native window has its place, size,
// resizability and content, and nothing of it is made again or moved once
// it is on the screen. Before it is first shown it is made to fit, with the
// frame a window manager puts around it, into its display's user area
// (smaller, not below its minimum size, and moved in), so that the window
// manager keeps it where and as large as it is shown.
class ProgramWindow : public juce::DocumentWindow {
 public:
  ProgramWindow(const juce::String& title, juce::Colour background);
  void closeButtonPressed() override;
  void setVisible(bool shouldBeVisible) override;

 private:
  void fitWithItsFrame();

  MenuBarKeys menuBarKeys{*this};
};

}  // namespace ui
