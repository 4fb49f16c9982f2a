#pragma once
// The content of "Reset Mixer": the Reset command adds the label and the two
// toggles and reads the toggles after the modal run; the dialog deletes them.

#include <juce_gui_basics/juce_gui_basics.h>

class ResetMixerDialog final : public juce::Component {
 public:
  ResetMixerDialog() = default;
  ~ResetMixerDialog() override;
};
