#pragma once
// The mixer's tone control: on/off, a bass and a treble shelf with corner
// frequency (whole hertz) and gain. Sliders apply while they move and
// announce on release; the switch applies and announces at once.

#include "MixerPanel.h"

class ToneControlPanel final : public MixerPanel,
                               public juce::Slider::Listener,
                               public juce::Button::Listener {
 public:
  explicit ToneControlPanel(CALDelegate& controller);
  ~ToneControlPanel() override;

  // Sets the controls from the working copy without notification.
  void refreshFromDelegate();

  juce::ToggleButton& getApplyToggle() const;
  juce::Slider& getBassFreqSlider() const;
  juce::Slider& getBassGainSlider() const;
  juce::Slider& getTrebleFreqSlider() const;
  juce::Slider& getTrebleGainSlider() const;

  void resized() override;
  void sliderValueChanged(juce::Slider* slider) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;

 private:
  // The slider's value into its field; false for another slider.
  bool store(juce::Slider* slider, DspParams& dsp) const;

  panels::PanelControls controls;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToneControlPanel)
};
