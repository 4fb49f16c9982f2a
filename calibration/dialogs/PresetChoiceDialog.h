#pragma once
// The content of "Copy Presets:": the caller adds the labels and combo boxes
// and reads the boxes after the modal run; the dialog deletes them.

#include <juce_gui_basics/juce_gui_basics.h>

class PresetChoiceDialog final : public juce::Component, public juce::ComboBox::Listener {
 public:
  PresetChoiceDialog() = default;
  ~PresetChoiceDialog() override;

  void comboBoxChanged(juce::ComboBox*) override {}
};
