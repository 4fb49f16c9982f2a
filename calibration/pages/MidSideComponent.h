#pragma once
// Mid/side processing controls: a level and a width slider for each of six
// loudspeaker pairs, treble, bass and low-cut settings, a side-signal switch
// with its direct gain, an on switch and a trim. A fixed 900 by 400 panel
// whose controls are built hidden; no control reaches the controller.

#include <juce_gui_basics/juce_gui_basics.h>

#include "PanelControls.h"
#include "ProcessingPanel.h"

class MidSideComponent final : public ProcessingPanel,
                               public juce::Slider::Listener,
                               public juce::Button::Listener {
 public:
  explicit MidSideComponent(CALDelegate& delegate);

  void sliderValueChanged(juce::Slider*) override {}
  void buttonClicked(juce::Button*) override {}

 private:
  panels::PanelControls controls_;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidSideComponent)
};
