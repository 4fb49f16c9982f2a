#pragma once
// The "Misc" tab: controls, setup, common input settings, ad-hoc values and
// the box's identification.

#include "voq.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VOQDelegate;

class VOQControlsComponent final : public juce::Component {
 public:
  explicit VOQControlsComponent(VOQDelegate& delegate);
  ~VOQControlsComponent() override;

  // Refresh operations: they set the controls without notifications.
  void updateControls(const voq_inputs& inputs, const voq_control& control, const voq_presets& presets);
  void updateSetup(const voq_setup& setup);
  void updateVersionInfo(const voq_version& version);

  void paint(juce::Graphics& g) override;

 private:
  VOQDelegate* delegate;
};
