#pragma once
// The mixer's upmix row: on/off, centre, depth, immersion and clarity on a
// scale of 27 positions (stored as position / 26), clarity tuning and
// "Broadcast Upmix" (the mono upmix switch). Every change is applied and
// sent at once without announcement; "Tuning" also marks the Clarity view.

#include "MixerPanel.h"

class KestrovaPanel final : public MixerPanel, public juce::Slider::Listener, public juce::Button::Listener {
 public:
  static constexpr int positions = 26;  // the last slider position

  explicit KestrovaPanel(CALDelegate& controller);
  ~KestrovaPanel() override;

  // Sets the controls from the working copy without notification.
  void refreshFromDelegate();

  juce::ToggleButton& getApplyToggle() const;
  juce::ToggleButton& getTuningToggle() const;
  juce::ToggleButton& getBroadcastToggle() const;
  // 0 centre, 1 depth, 2 immersion, 3 clarity
  juce::Slider& getLevelSlider(int level) const;

  void resized() override;
  void sliderValueChanged(juce::Slider* slider) override;
  void buttonClicked(juce::Button* button) override;

 private:
  panels::PanelControls controls;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KestrovaPanel)
};
