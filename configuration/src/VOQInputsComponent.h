#pragma once
// The "Inputs" tab: one row per input entry of the box.

#include "voq.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VOQDelegate;

class VOQInputsComponent final : public juce::Component {
 public:
  explicit VOQInputsComponent(VOQDelegate& delegate);
  ~VOQInputsComponent() override;

  // Takes new records and refreshes the rows.
  void update(const voq_inputs& inputs, const voq_presets& presets);

  void paint(juce::Graphics& g) override;

 private:
  VOQDelegate& delegate;
};
