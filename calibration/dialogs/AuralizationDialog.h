#pragma once
// The content of "Edit Presets": ten rows of an on toggle and a name, from the
// list the mode selects (0 auralization presets, 1 channel-link sets, 2 mixer
// presets). Least form until the dialog is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class AuralizationDialog final : public juce::Component {
 public:
  AuralizationDialog(CALDelegate& delegate, int mode);

  int getMode() const { return mode; }

 private:
  const int mode;
};
