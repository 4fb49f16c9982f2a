#pragma once
// Upmix controls in three groups: the immersive upmix (on, centre, depth,
// immersion, clarity, tilt, RT60, tuning, mono upmix), the output format with
// seven rows of channel pairs (mute, loudspeaker selectors, direct and reverb
// gains) and the expert settings. A fixed 1400 by 500 panel; no control
// reaches the controller.

#include <juce_gui_basics/juce_gui_basics.h>

#include "PanelControls.h"
#include "ProcessingPanel.h"
#include "widgets/multiselect_combo_box.h"

class KestrovaComponent : public ProcessingPanel,
                          public MultiselectComboBox::Listener,
                          public juce::Slider::Listener,
                          public juce::ComboBox::Listener,
                          public juce::Button::Listener,
                          public juce::Label::Listener {
 public:
  explicit KestrovaComponent(CALDelegate& delegate);

  void selectionChanged(MultiselectComboBox*) override {}
  void sliderValueChanged(juce::Slider*) override {}
  void comboBoxChanged(juce::ComboBox*) override {}
  void buttonClicked(juce::Button*) override {}
  void labelTextChanged(juce::Label*) override {}

 private:
  panels::PanelControls controls_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KestrovaComponent)
};
