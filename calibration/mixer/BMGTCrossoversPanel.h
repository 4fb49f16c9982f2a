#pragma once
// The mixer's bass management: on/off, and per crossover the order, the
// frequency and four switches (low pass inverted, increased overlap, low
// pass off, high pass off), and the bass gain in whole dB. Everything but
// the switch is enabled only while a loudspeaker that is not a subwoofer is
// set to a small size.

#include "MixerPanel.h"

class BMGTCrossoversPanel final : public MixerPanel,
                                  public juce::ComboBox::Listener,
                                  public juce::Slider::Listener,
                                  public juce::Button::Listener {
 public:
  explicit BMGTCrossoversPanel(CALDelegate& controller);
  ~BMGTCrossoversPanel() override;

  // Sets the controls from the working copy without notification, then
  // enables them by the loudspeakers' sizes.
  void refreshFromDelegate();
  // Whether a loudspeaker among the project's that is not a subwoofer has a
  // size other than Large.
  static bool needsBassManagement(const ProjectState& project);

  // The control with this component name (see the constructor's table).
  juce::Component& getControl(const juce::String& componentName) const;

  void resized() override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void sliderValueChanged(juce::Slider* slider) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;

 private:
  // The slider's whole value into its field; false for another slider.
  bool storeSlider(juce::Slider* slider, DspParams& dsp) const;

  panels::PanelControls controls;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(BMGTCrossoversPanel)
};
