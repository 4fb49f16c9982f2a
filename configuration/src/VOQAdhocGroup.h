#pragma once
// The Misc tab's "Adhoc Settings" group: the L-R balance and the sub gain
// of the ad-hoc record, sent when a drag ends. The VOQ02A has no sub gain;
// a loudspeaker format without subwoofer disables it.

#include "VOQMiscControls.h"

class VOQDelegate;

class VOQAdhocGroup final : public juce::GroupComponent, private juce::Slider::Listener {
 public:
  VOQAdhocGroup(VOQDelegate& delegate, const voq_misc::Form& form);
  ~VOQAdhocGroup() override;

  // Both sliders, without notifications.
  void update(const voq_adhoc& adhoc);
  void setSubGainEnabled(bool enabled);

  juce::Label& balanceCaption() { return balanceLabel; }
  juce::Slider& balanceSlider() { return balance; }
  juce::Label& subGainCaption() { return subGainLabel; }
  juce::Slider& subGainSlider() { return subGain; }

 private:
  void sliderDragEnded(juce::Slider* slider) override;
  void sliderValueChanged(juce::Slider*) override {}

  VOQDelegate& delegate;
  juce::Label subGainLabel, balanceLabel;
  juce::Slider subGain, balance;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQAdhocGroup)
};
