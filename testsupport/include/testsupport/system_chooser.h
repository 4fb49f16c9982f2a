#pragma once
// The system's file chooser as a user meets it: Debian's zenity, which the
// framework runs for a chooser where it finds one on the PATH, and GTK's
// file chooser window it shows, worked through the X server's keyboard and
// pointer. scripts/setup unpacks zenity into build-zenity/ (its libraries
// are installed), where only these tests find it: every other test keeps
// the framework's own window. Tests reach it through
// ScriptedUi::useSystemChooser, under a window manager (window_manager.h),
// which gives zenity's window the keyboard as a desktop does.

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/scripted_ui.h"

namespace testsupport {

// zenity first on the PATH for the scope's life; GTK keeps what it writes
// (its cache, recent files) in a folder of the scope's own, finds the folder
// of its bookmarks in the user's settings, and its text cursor does not
// blink, so that a step's outcome is seen once the window stays still.
class SystemChooserScope {
 public:
  SystemChooserScope();
  ~SystemChooserScope();
  SystemChooserScope(const SystemChooserScope&) = delete;
  SystemChooserScope& operator=(const SystemChooserScope&) = delete;

  // zenity is there and the framework runs it for a chooser; otherwise the
  // test has failed with the reason.
  bool usable() const { return usable_; }

 private:
  std::string folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;  // unset: none
  bool usable_ = false;
};

// zenity's chooser window of a title, as a user sees and works it. Each step
// waits until the window shows what it led to and stays still.
class ZenityWindow {
 public:
  // Waits until zenity shows a window of this title, drawn, beside the
  // others of the title already up, and takes the top one.
  explicit ZenityWindow(const juce::String& title, int othersUp = 0);

  bool shown() const { return window_ != 0; }
  // How many of zenity's windows of this title are on the screen.
  static int count(const juce::String& title);
  // Waits, the program's message loop running, until the window holds the
  // keyboard focus and stands above the program's window that holds the
  // component, as the X server has them.
  bool comesToFrontOf(juce::Component& window) const;
  // Clicks the close button of its title bar, as a user cancels it; true
  // once the window is gone. When the click does not end it, the window is
  // asked to close all the same, and false comes back.
  bool close();
  // Ends zenity's process as the system ends one (SIGKILL); true once the
  // window is gone.
  bool kill();
  // Ctrl+F and the start of a name: GTK's search lists the names in the
  // folder shown (and below it) that begin so, the first one selected.
  bool search(const juce::String& start);
  // Return: goes into the selected folder or chooses the selected file.
  bool pressReturn();
  // Types the name into the Name field of a save chooser (Alt+N, and
  // Ctrl+A to replace what it holds) and presses Return, which chooses it.
  bool typeName(const juce::String& name);
  // Writes a picture of the window to
  // <build>/test-output/screenshots/<name>.png.
  void saveScreenshot(const std::string& name) const;

 private:
  struct Picture {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
    bool operator!=(const Picture& other) const {
      return width != other.width || height != other.height || pixels != other.pixels;
    }
    // A row of the list is shown selected.
    bool hasSelectedRow() const;
  };
  Picture picture() const;
  // Waits until the window shows another picture than `before` (none, once
  // it has gone) and keeps it for half a second.
  bool showsChangeFrom(const Picture& before) const;
  // Waits until the window shows a picture of the outcome and keeps it for
  // half a second.
  bool settlesOn(const std::function<bool(const Picture&)>& outcome) const;
  bool type(const juce::String& characters) const;

  unsigned long window_ = 0;
};

// The chooser has ended once its name was chosen: zenity asked no question
// of its own (which would hold it up). One still up fails the test and is
// killed.
void expectZenityAskedNothing(ZenityWindow& zenity, const juce::String& title);

// Ctrl+O on the program's main window opens zenity's window of this title
// (scripted through `ui`). While it is up, a user turns to the main window
// as to a window that a box blocks: a real click on the window, then
// Ctrl+O, a click on File in its menu bar and a click on the close button
// of its title bar. None of it starts anything: zenity's window stays the
// only one of its title, no menu opens, and after each zenity's window
// comes to the front of the main window with the keyboard focus. Then
// `whileUp` does what else the test does there, and may end zenity; a
// zenity still up is closed. Ctrl+O then opens one chooser again, which is
// closed too. What else the program must not have done (quit, asked) the
// test checks.
void expectZenityBlocksTheMainWindow(sim::ScriptedUi& ui, juce::DocumentWindow& window,
                                     const juce::String& title,
                                     const std::function<void(ZenityWindow&)>& whileUp = {});

}  // namespace testsupport
