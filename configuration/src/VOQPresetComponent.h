#pragma once
// One column of the Sound Settings tab: the name, switches, upmix sliders,
// tone control, gain and listening mode of one preset. Every change hands
// the preset as shown to the delegate, which writes the fields that differ
// from the stored preset to the box, one device call each, and stores it.

#include <juce_gui_basics/juce_gui_basics.h>

#include "voq.h"
#include "widgets/slider_with_end_points.h"

class VOQDelegate;

class VOQPresetComponent final : public juce::Component,
                                 public juce::Button::Listener,
                                 public juce::ComboBox::Listener,
                                 public juce::Slider::Listener,
                                 public juce::Label::Listener {
 public:
  static constexpr int columnWidth = 320;
  // The height the column's controls need.
  static int contentHeight(int modelCode);

  VOQPresetComponent(int presetIndex, VOQDelegate& delegate);
  ~VOQPresetComponent() override;

  // Shows the preset without notifications; its values also become the
  // sliders' double-click values.
  void show(const voq_preset& preset);
  // The preset as the column shows it.
  voq_preset read() const;
  // Shows the name as it will be stored and hands the column's preset to
  // the delegate.
  void parameterChanged();
  // Enables the controls the switches and the loudspeaker format allow.
  void updateControlStates();

  void paint(juce::Graphics& g) override;
  void resized() override;

  void buttonClicked(juce::Button* button) override;
  void comboBoxChanged(juce::ComboBox* comboBox) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void labelTextChanged(juce::Label* label) override;

 private:
  void setUpSlider(juce::Slider& slider, juce::Label& label, const char* labelId, const char* text,
                   double minimum, double maximum, double step, const juce::String& suffix);
  void setUpSwitch(juce::ToggleButton& button, const char* text);

  int presetIndex;
  VOQDelegate& delegate;

  juce::Label heading;
  juce::Label nameLabel;
  juce::Label nameField;
  juce::ToggleButton hideSwitch;
  juce::ToggleButton processingSwitch;
  SliderWithEndPoints centreSlider;
  juce::Label centreLabel;
  SliderWithEndPoints depthSlider;
  juce::Label depthLabel;
  SliderWithEndPoints immersionSlider;
  juce::Label immersionLabel;
  SliderWithEndPoints claritySlider;
  juce::Label clarityLabel;
  SliderWithEndPoints dynamicRangeSlider;
  juce::Label dynamicRangeLabel;
  SliderWithEndPoints lowCutSlider;
  juce::Label lowCutLabel;
  SliderWithEndPoints centreGainSlider;
  juce::Label centreGainLabel;
  juce::ToggleButton broadcastSwitch;
  juce::ToggleButton wideStereoSwitch;
  juce::ToggleButton toneControlSwitch;
  juce::Slider gainSlider;
  juce::Label gainLabel;
  juce::Slider bassGainSlider;
  juce::Label bassGainLabel;
  juce::Slider bassFreqSlider;
  juce::Label bassFreqLabel;
  juce::Slider trebleGainSlider;
  juce::Label trebleGainLabel;
  juce::Slider trebleFreqSlider;
  juce::Label trebleFreqLabel;
  juce::ToggleButton gainDelaySwitch;
  juce::ToggleButton equalizerSwitch;
  juce::ToggleButton bassManagementSwitch;
  juce::Label modeLabel;
  juce::ComboBox modeMenu;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQPresetComponent)
};
