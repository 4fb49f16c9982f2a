#pragma once
// The Tuning page: the analysis area, the splitter and the mixer pane, which
// shows full or minimised. Least form until the page layout is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class CalibrateLayoutComponent final : public juce::Component {
 public:
  explicit CalibrateLayoutComponent(CALDelegate& delegate);

  bool isMinimised() const { return minimised; }
  // Sets the pane's form without a notification and lays the page out again.
  void setMinimised(bool shouldBeMinimised);

 private:
  bool minimised = false;
};
