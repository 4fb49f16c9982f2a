#pragma once
// The Misc tab's "Controls" group: the current input, the preset of the
// current input, volume, mute and the volume lock. The volume sends at every
// change; the delegate limits each rise to 1 dB.

#include <juce_gui_basics/juce_gui_basics.h>

#include "VOQMiscControls.h"

class VOQDelegate;

class VOQControlsGroup final : public juce::GroupComponent,
                               private juce::ComboBox::Listener,
                               private juce::Slider::Listener,
                               private juce::Button::Listener {
 public:
  VOQControlsGroup(VOQDelegate& delegate, const voq_misc::Form& form);
  ~VOQControlsGroup() override;

  // The lists, volume and mute, without notifications.
  void update(const voq_inputs& inputs, const voq_control& control, const voq_presets& presets);
  // The volume lock.
  void updateSetup(const voq_setup& setup);

  juce::ComboBox& inputMenu() { return inputList; }
  juce::ComboBox& presetMenu() { return presetList; }
  juce::Label& volumeCaption() { return volumeLabel; }
  juce::Slider& volumeSlider() { return volume; }
  juce::ToggleButton& muteSwitch() { return mute; }
  juce::ToggleButton& volumeLockSwitch() { return volumeLock; }

 private:
  void comboBoxChanged(juce::ComboBox* box) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;

  VOQDelegate& delegate;
  juce::Label inputLabel, presetLabel, volumeLabel;
  juce::ComboBox inputList, presetList;
  juce::Slider volume;
  juce::ToggleButton mute, volumeLock;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQControlsGroup)
};
