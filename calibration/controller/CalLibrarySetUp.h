#pragma once
// The calibration library's set-up from the live project, reporting a
// failure instead of ending the program (CALDelegate::initCalLibrary ends
// it).

#include <memory>

#include "project_state.h"

class CALDelegate;

// What initCalLibrary does, with its arguments: 0 when the library was set
// up; otherwise the library's code, after it was written to standard error,
// with the library holding nothing and the buffers as the discard flag left
// them.
int setUpCalLibrary(CALDelegate& delegate, float* sweep, int length, int discard);

// A setter's change of the live project that sets the library up again.
// Made before the setter changes anything, it holds what the change and the
// set-up replace; when the set-up fails it puts all of it back, sets the
// library up for the project as it was, and refuses the change with an
// alert, so the program goes on as before the change.
class CalLibraryChange {
 public:
  explicit CalLibraryChange(CALDelegate& delegate);
  ~CalLibraryChange();
  CalLibraryChange(const CalLibraryChange&) = delete;
  CalLibraryChange& operator=(const CalLibraryChange&) = delete;

  // initCalLibrary's set-up of the changed project; false when it was
  // refused and the program is back as it was.
  bool setUp(float* sweep, int length, int discard);

 private:
  void putBack(int code);

  CALDelegate& delegate;
  const std::unique_ptr<ProjectState> live, working;
  const bool comparisonActive;
  const int verificationCurveCount;
  const uint64_t measurementSerial;
};
