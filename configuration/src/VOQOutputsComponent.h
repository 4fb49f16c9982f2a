#pragma once
// The "Outputs" tab: the settings of all outputs and one strip per used
// output.

#include "voq.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VOQDelegate;

class VOQOutputsComponent final : public juce::Component {
 public:
  VOQOutputsComponent(VOQDelegate& delegate, int width, int height);
  ~VOQOutputsComponent() override;

  // Loads the controls from the calibration view and rebuilds the strips:
  // strip i shows output names[i] of kind kinds[i] (VOQDelegate::OutputKind).
  void update(const juce::StringArray& names, const voq_calibration& view, const juce::Array<int>& kinds);

  void paint(juce::Graphics& g) override;

 private:
  VOQDelegate* delegate;
};
