#pragma once
// How a program's start shows its windows, as the X server tells it to a
// connection of the test's own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <ostream>

#include "testsupport/screen_size.h"
#include "testsupport/window_manager.h"

namespace testsupport {

// Runs start(), which starts the program in this process and hands back its
// main window, and watches the top-level windows meanwhile and until the
// main window is at rest (window_manager.h). The program shows one window at
// a time: first the boxes of its start-up (boxesBefore of them), each alone,
// then its main window. It makes each of them once, and the main window is
// shown once (in a window manager's frame, when one runs), already where the
// program has it and the X server shows it at rest, at its size, all on the
// screen with its frame (one larger than the screen at its minimum size
// starts at the screen's edge): neither it nor its frame is moved or resized
// after.
void expectMainWindowShownOnce(const std::function<juce::Component&()>& start, int boxesBefore);

// The starts each program's test runs: connected to the box, where no box of
// the start-up comes up, and offline, where its questions come up and are
// answered with the X server's pointer; each without and with a window
// manager; on screens of the common sizes, which the window fills.
struct StartCase {
  const char* label;
  bool offline;
  bool windowManager;
  int screenWidth = 1920;
  int screenHeight = 1080;
};
inline constexpr StartCase startCases[] = {{"Connected", false, false},
                                           {"ConnectedWithAWindowManager", false, true},
                                           {"Offline", true, false},
                                           {"OfflineWithAWindowManager", true, true},
                                           {"ConnectedOn1600x900", false, false, 1600, 900},
                                           {"ConnectedWithAWindowManagerOn1600x900", false, true, 1600, 900},
                                           {"ConnectedOn1366x768", false, false, 1366, 768},
                                           {"ConnectedWithAWindowManagerOn1366x768", false, true, 1366, 768},
                                           {"OfflineWithAWindowManagerOn1366x768", true, true, 1366, 768}};

inline void PrintTo(const StartCase& c, std::ostream* os) { *os << c.label; }

// The display a start case runs on, for the scope's life: a window manager
// when the case has one, and the screen at the case's size.
class StartScreen {
 public:
  explicit StartScreen(const StartCase& c);
  // As the case asks.
  bool ready() const;

 private:
  std::optional<WindowManagerScope> windowManager_;
  std::optional<ScreenSize> screen_;
  bool windowManagerAsked_ = false;
};

}  // namespace testsupport
