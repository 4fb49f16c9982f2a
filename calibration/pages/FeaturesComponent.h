#pragma once
// Settings of five processing features, each in its group: loudness, bass
// emphasis, tone control, dynamic input gain and a bass compressor. A fixed
// 1200 by 400 panel (the bass compressor's group reaches past its right edge
// and is clipped); no control reaches the controller and the timer never
// runs.

#include <juce_gui_basics/juce_gui_basics.h>

#include "PanelControls.h"
#include "ProcessingPanel.h"

class FeaturesComponent final : public ProcessingPanel,
                                public juce::Timer,
                                public juce::Button::Listener,
                                public juce::Slider::Listener,
                                public juce::ComboBox::Listener {
 public:
  explicit FeaturesComponent(CALDelegate& delegate);

  void timerCallback() override {}
  void buttonClicked(juce::Button*) override {}
  void sliderValueChanged(juce::Slider*) override {}
  void comboBoxChanged(juce::ComboBox*) override {}

 private:
  panels::PanelControls controls_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(FeaturesComponent)
};
