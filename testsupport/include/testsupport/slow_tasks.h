#pragma once
// Progress tasks of one title as a slow disk makes them: while this lives,
// each such task waits, before its work begins, until the user cancels it
// (or a minute has passed), as a read from a slow disk still runs when the
// user presses Cancel; its work then begins, and finds itself cancelled.
// The services installed before run the tasks and their windows.

#include <memory>

#include "ui/services.h"

namespace testsupport {

class SlowTasks {
 public:
  explicit SlowTasks(const juce::String& title);
  ~SlowTasks();
  SlowTasks(const SlowTasks&) = delete;
  SlowTasks& operator=(const SlowTasks&) = delete;
};

}  // namespace testsupport
