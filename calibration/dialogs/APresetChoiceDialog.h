#pragma once
// The content of "Copy Auralization Presets:": a source and a destination
// among the enabled auralization presets (preset p at id p + 1). The owner
// reads both lists after the modal run.

#include <juce_gui_basics/juce_gui_basics.h>

#include "project_state.h"

class APresetChoiceDialog final : public juce::Component, public juce::ComboBox::Listener {
 public:
  explicit APresetChoiceDialog(const NoiseSettings& noise);
  ~APresetChoiceDialog() override;

  juce::ComboBox& getSourceList() { return source; }
  juce::ComboBox& getDestinationList() { return destination; }

  void comboBoxChanged(juce::ComboBox*) override {}

 private:
  juce::ComboBox source{"combo box"};
  juce::Label sourceCaption{"selection label", "Source"};
  juce::Label destinationCaption{"selection label", "Destination"};
  juce::ComboBox destination{"combo box"};
};
