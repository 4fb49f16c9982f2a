#pragma once
// The "Sound Settings" tab: one column per preset in a view that scrolls
// both ways.

#include <juce_gui_basics/juce_gui_basics.h>

#include "VOQPresetControlComponent.h"

class VOQDelegate;

class VOQSoundSettingsComponent final : public juce::Component {
 public:
  // One column for each preset the program's presets record holds now.
  explicit VOQSoundSettingsComponent(VOQDelegate& delegate);
  ~VOQSoundSettingsComponent() override;

  VOQPresetControlComponent& presetControls() { return row; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  VOQDelegate& delegate;
  juce::Viewport viewport;
  VOQPresetControlComponent row;
};
