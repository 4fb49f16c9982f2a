#pragma once
// The Misc tab's "Clarity" group: the clarity-tuning switch and, for the
// bands Bass, Low, Mid and High, the early reflections, reverb gain and
// RT60 of the setup record. The sliders send when a drag ends.

#include <array>

#include "VOQMiscControls.h"

class VOQDelegate;

class VOQClarityGroup final : public juce::GroupComponent,
                              private juce::Slider::Listener,
                              private juce::Button::Listener {
 public:
  struct Band {
    juce::Label heading;
    juce::Label erCaption, reverbGainCaption, reverbTimeCaption;
    juce::Slider er, reverbGain, reverbTime;
  };

  explicit VOQClarityGroup(VOQDelegate& delegate);
  ~VOQClarityGroup() override;

  // The switch and the twelve sliders, without notifications.
  void update(const voq_setup& setup);

  juce::ToggleButton& tuningSwitch() { return tuning; }
  Band& band(int index) { return bands[static_cast<size_t>(index)]; }

 private:
  void sliderDragEnded(juce::Slider* slider) override;
  void sliderValueChanged(juce::Slider*) override {}
  void buttonClicked(juce::Button* button) override;

  VOQDelegate& delegate;
  juce::ToggleButton tuning;
  std::array<Band, VOQ_CLARITY_BANDS> bands;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQClarityGroup)
};
