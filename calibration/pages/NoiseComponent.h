#pragma once
// The Testing page's Auralization tab. Least form until the tab is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class NoiseComponent final : public juce::Component {
 public:
  explicit NoiseComponent(CALDelegate& delegate);
};
