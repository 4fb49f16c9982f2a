#pragma once
// The "Sound Settings" tab: one column per preset of the program's presets
// record in a view that scrolls both ways.

#include <juce_gui_basics/juce_gui_basics.h>

#include "VOQPresetControlComponent.h"

class VOQDelegate;

class VOQSoundSettingsComponent final : public juce::Component {
 public:
  explicit VOQSoundSettingsComponent(VOQDelegate& delegate);
  ~VOQSoundSettingsComponent() override;

  // Shows the record: a column for each preset it holds, no more.
  void update(const voq_presets& presets);

  VOQPresetControlComponent& presetControls() { return row; }

  void paint(juce::Graphics& g) override;
  void resized() override;

 private:
  VOQDelegate& delegate;
  juce::Viewport viewport;
  VOQPresetControlComponent row;
};
