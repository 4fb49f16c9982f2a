#pragma once
// The panel in which the user picks the parts of a set of settings to take
// over (opening a settings file, reverting). The caller shows it inside a
// modal alert with "Continue" and "Cancel" and reads the five switches after
// "Continue".

#include <juce_gui_basics/juce_gui_basics.h>

class VOQOpenSettingsDialog final : public juce::Component {
 public:
  VOQOpenSettingsDialog();
  ~VOQOpenSettingsDialog() override;

  // Flags in the order sound settings, inputs, outputs, controls; the
  // loudspeaker-setup switch is touched by neither.
  void setCheckedParts(bool soundSettingsOn, bool inputsOn, bool outputsOn, bool controlsOn);
  void setEnabledParts(bool soundSettingsOn, bool inputsOn, bool outputsOn, bool controlsOn);

  juce::ToggleButton soundSettings;
  juce::ToggleButton inputs;
  juce::ToggleButton outputs;
  juce::ToggleButton controls;
  juce::ToggleButton loudspeakerSetup;

 private:
  juce::Label heading;
};
