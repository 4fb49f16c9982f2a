#pragma once
// How a program's start shows its windows, as the X server tells it to a
// connection of the test's own.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testsupport {

// Runs start(), which starts the program in this process and hands back its
// main window, and watches the top-level windows meanwhile and until the
// main window is at rest (window_manager.h). The program shows one window at
// a time: first the boxes of its start-up (boxesBefore of them), each alone,
// then its main window. It makes each of them once, and the main window is
// shown once (in a window manager's frame, when one runs), already where the
// program has it and the X server shows it at rest, at its size: neither it
// nor its frame is moved or resized after.
void expectMainWindowShownOnce(const std::function<juce::Component&()>& start, int boxesBefore);

// The starts each program's test runs: connected to the box, where no box of
// the start-up comes up, and offline, where its questions come up and are
// answered with the X server's pointer; each without and with a window
// manager.
struct StartCase {
  const char* label;
  bool offline;
  bool windowManager;
};
inline constexpr StartCase startCases[] = {{"Connected", false, false},
                                           {"ConnectedWithAWindowManager", false, true},
                                           {"Offline", true, false},
                                           {"OfflineWithAWindowManager", true, true}};

}  // namespace testsupport
