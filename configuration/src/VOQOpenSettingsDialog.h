#pragma once
// The panel in which the user picks the parts of a set of settings to take
// over (opening a settings file, reverting). The caller shows it inside a
// modal alert with "Continue" and "Cancel" and reads the five switches after
// "Continue". It says beside each part which fields the part brings, as
// the tabs name them, and under the parts which fields stay (a settings
// file) or come back whatever is ticked (the start settings).

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

class VOQOpenSettingsDialog final : public juce::Component {
 public:
  // The parts, each one or more records of the box; Misc is the control
  // record and the setup but its loudspeaker format.
  enum class Part { soundSettings, inputs, outputs, loudspeakerSetup, misc };
  static constexpr int partCount = 5;
  // Where the settings come from.
  enum class From { settingsFile, startSettings };

  explicit VOQOpenSettingsDialog(From from);
  ~VOQOpenSettingsDialog() override;

  // The fields of the Misc tab, by their captions, that the part brings;
  // the rest of the part's fields are on its tab.
  static juce::StringArray miscTabFieldsOf(From from, Part part);
  // The fields of the Misc tab that come back whatever is ticked.
  static juce::StringArray miscTabFieldsWhateverIsTicked(From from);
  // What the window says beside the part's switch: which fields it brings.
  juce::String broughtBy(Part part) const;
  // What the window says under the switches.
  juce::String underTheParts() const;
  // The part's switch.
  juce::ToggleButton& switchOf(Part part);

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
  std::array<juce::Label, partCount> brought;
  juce::Label underParts;
};
