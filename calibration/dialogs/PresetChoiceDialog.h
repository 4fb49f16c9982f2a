#pragma once
// The content of "Copy Presets:": the source (the main configuration or an
// enabled mixer preset), the destination (the same, all enabled presets, or
// the main configuration and all enabled presets) and how much of the
// record is copied. The owner reads the three lists after the modal run.

#include <juce_gui_basics/juce_gui_basics.h>

#include "project_state.h"

class PresetChoiceDialog final : public juce::Component, public juce::ComboBox::Listener {
 public:
  explicit PresetChoiceDialog(const MainSettings& main);
  ~PresetChoiceDialog() override;

  juce::ComboBox& getSourceList() { return source; }
  juce::ComboBox& getDestinationList() { return destination; }
  juce::ComboBox& getModeList() { return mode; }

  void comboBoxChanged(juce::ComboBox*) override {}

 private:
  juce::ComboBox source{"combo box"};
  juce::Label sourceCaption{"selection label", "Source"};
  juce::Label destinationCaption{"selection label", "Destination"};
  juce::ComboBox destination{"combo box"};
  juce::ComboBox mode{"combo box"};
};
