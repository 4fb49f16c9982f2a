#pragma once
// Compressor, limiter, side-chain and excursion-control settings with a
// loudspeaker selector and a module selector. A fixed 1200 by 400 panel; no
// control reaches the controller and the timer never runs.

#include <juce_gui_basics/juce_gui_basics.h>

#include "PanelControls.h"
#include "ProcessingPanel.h"
#include "widgets/multiselect_combo_box.h"

class LimiterComponent final : public ProcessingPanel,
                               public juce::Timer,
                               public MultiselectComboBox::Listener,
                               public juce::ComboBox::Listener,
                               public juce::Slider::Listener,
                               public juce::Button::Listener {
 public:
  explicit LimiterComponent(CALDelegate& delegate);

  void timerCallback() override {}
  void selectionChanged(MultiselectComboBox*) override {}
  void comboBoxChanged(juce::ComboBox*) override {}
  void sliderValueChanged(juce::Slider*) override {}
  void buttonClicked(juce::Button*) override {}

 private:
  panels::PanelControls controls_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LimiterComponent)
};
