#pragma once
// Loudspeaker optimizer settings: crossovers, compressor and limiter per
// band, a six-cell equaliser editor over the device's equaliser types, a
// reference level, look-ahead, membrane excursion and limit. A fixed 1200 by
// 400 panel. Its one behaviour: a change in any of its three combo boxes
// enables the panel while the working test-signal mode is stereo playback
// and the Before / After comparison is off, and disables it otherwise.

#include <juce_gui_basics/juce_gui_basics.h>

#include "PanelControls.h"
#include "ProcessingPanel.h"

class SpkOptComponent final : public ProcessingPanel,
                              public juce::Timer,
                              public juce::Button::Listener,
                              public juce::ComboBox::Listener,
                              public juce::Slider::Listener {
 public:
  explicit SpkOptComponent(CALDelegate& delegate);

  void timerCallback() override {}
  void buttonClicked(juce::Button*) override {}
  void comboBoxChanged(juce::ComboBox* comboBox) override;
  void sliderValueChanged(juce::Slider*) override {}

 private:
  panels::PanelControls controls_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SpkOptComponent)
};
