#pragma once
// Support for GUI tests. Their main() (gui_test_main.cpp) starts JUCE with
// the test thread as the message thread and installs scripted UI services
// that fail the test on any dialog it did not expect; a test that expects
// dialogs installs its own ScriptedUiScope. Each test starts with the X
// server's pointer where the display started it, wherever an earlier test
// clicked on the screen.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <string>

#include "sim/scripted_ui.h"

namespace testsupport {

// Runs the message loop until ready() or the time-out (real milliseconds).
bool pumpMessagesUntil(const std::function<bool()>& ready, int timeoutMs = 5000);

// Writes a PNG of the component to <build>/test-output/screenshots/<name>.png
// and returns its path (empty on failure).
std::string saveSnapshot(juce::Component& component, const std::string& name);

// A ScriptedUiScope whose failures are test failures.
class ScriptedUiForTest : public sim::ScriptedUiScope {
 public:
  ScriptedUiForTest();
  ~ScriptedUiForTest();
};

}  // namespace testsupport
