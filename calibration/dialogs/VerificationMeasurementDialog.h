#pragma once
// The content of "Verification Measurement": the verification measurement
// adds its toggles, labels and microphone-position box and reads them after
// the modal run; the dialog deletes them. Least form until it is built.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class VerificationMeasurementDialog final : public juce::Component,
                                            public juce::Button::Listener,
                                            public juce::ComboBox::Listener {
 public:
  explicit VerificationMeasurementDialog(CALDelegate& delegate);
  ~VerificationMeasurementDialog() override;

  void buttonClicked(juce::Button*) override {}
  void comboBoxChanged(juce::ComboBox*) override {}

 private:
  CALDelegate& delegate;
};
