#pragma once
// The content of "Verification Measurement": which parts of the box's
// processing are on while it measures (from the working mixer record's
// apply flags) and at which microphone position (the first at the start).
// The owner reads the toggles and the list after the modal run.

#include <juce_gui_basics/juce_gui_basics.h>

#include "project_state.h"

class VerificationMeasurementDialog final : public juce::Component,
                                            public juce::Button::Listener,
                                            public juce::ComboBox::Listener {
 public:
  explicit VerificationMeasurementDialog(const ProjectState& working);
  ~VerificationMeasurementDialog() override;

  juce::ToggleButton& getGainsDelaysToggle() { return gainsDelays; }
  juce::ToggleButton& getEqualizerToggle() { return equalizer; }
  juce::ToggleButton& getBassManagementToggle() { return bassManagement; }
  juce::ToggleButton& getToneControlToggle() { return toneControl; }
  juce::ComboBox& getPositionList() { return positions; }

  void buttonClicked(juce::Button*) override {}
  void comboBoxChanged(juce::ComboBox*) override {}

 private:
  juce::ToggleButton gainsDelays{"Gains / Delays"};
  juce::ToggleButton equalizer{"Equalizer"};
  juce::ToggleButton bassManagement{"Bass Management & Crossovers"};
  juce::ComboBox positions{"Microphone Positions"};
  juce::ToggleButton toneControl{"Tone Control"};
  juce::Label positionCaption{"new label", "Microphone position"};
  juce::Label processingCaption{"new label", "VOQ processing"};
};
