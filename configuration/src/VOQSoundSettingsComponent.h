#pragma once
// The "Sound Settings" tab: one column per preset.

#include "voq.h"

#include <juce_gui_basics/juce_gui_basics.h>

class VOQDelegate;

class VOQSoundSettingsComponent final : public juce::Component {
 public:
  explicit VOQSoundSettingsComponent(VOQDelegate& delegate);
  ~VOQSoundSettingsComponent() override;

  // Shows the presets of the record in the columns.
  void update(const voq_presets& presets);

  void paint(juce::Graphics& g) override;

 private:
  VOQDelegate& delegate;
};
