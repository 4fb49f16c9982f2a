#pragma once
// Progress tasks of one title as a slow disk makes them: while this lives,
// each such task runs in the program's own progress window (the
// framework's, whatever services are installed), and waits there, before
// its work begins, until the user cancels it (or a minute has passed), as a
// read from a slow disk still runs when the user presses Cancel; its work
// then begins, and finds itself cancelled. Everything else goes to the
// services installed before.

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
