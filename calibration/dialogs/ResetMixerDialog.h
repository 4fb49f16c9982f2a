#pragma once
// The content of "Reset Mixer": whether the gains, delays and polarities,
// the equaliser cells, or both are reset; both start on. The Reset command
// reads the toggles after the modal run.

#include <juce_gui_basics/juce_gui_basics.h>

class ResetMixerDialog final : public juce::Component {
 public:
  ResetMixerDialog();
  ~ResetMixerDialog() override;

  juce::ToggleButton& getGainDelayToggle() { return gainDelay; }
  juce::ToggleButton& getEqualizerToggle() { return equalizer; }

 private:
  juce::Label caption{"new label", "Reset the following:"};
  juce::ToggleButton gainDelay{"Gain/Delay"};
  juce::ToggleButton equalizer{"Equalizer"};
};
