#pragma once
// The mixer's top row: the subsonic filter's cut-off (its left end "OFF"
// stores 0) and the subwoofer overhead. The overhead is greyed out without
// subwoofers and hidden for the two-output program.

#include "MixerPanel.h"
#include "widgets/label_value.h"
#include "widgets/slider_with_end_points.h"

class SubsonicSubOverheadPanel final : public MixerPanel,
                                       public juce::Slider::Listener,
                                       public juce::Label::Listener {
 public:
  explicit SubsonicSubOverheadPanel(CALDelegate& controller);
  ~SubsonicSubOverheadPanel() override;

  // Sets the controls from the working copy without notification; the
  // overhead is enabled only with subwoofers, shown only with more than two
  // outputs.
  void refreshFromDelegate();

  SliderWithEndPoints& getSubsonicSlider() const;
  juce::Label& getOverheadLabel() const;
  LabelValue& getOverheadValue() const;

  void resized() override;
  void sliderValueChanged(juce::Slider* slider) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void labelTextChanged(juce::Label* label) override;

 private:
  void applySubsonic(bool announce);

  panels::PanelControls controls;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubsonicSubOverheadPanel)
};
