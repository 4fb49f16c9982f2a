#include "VOQOpenSettingsDialog.h"

namespace {

void setUpSwitch(juce::Component& panel, juce::ToggleButton& button, const char* text, const char* tooltip,
                 int y) {
  button.setButtonText(TRANS(text));
  button.setTooltip(TRANS(tooltip));
  button.setToggleState(true, juce::dontSendNotification);
  button.setBounds(208, y, 144, 24);
  panel.addAndMakeVisible(button);
}

}  // namespace

VOQOpenSettingsDialog::VOQOpenSettingsDialog() {
  heading.setText(TRANS("Load the following settings:"), juce::dontSendNotification);
  heading.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  heading.setJustificationType(juce::Justification::centredRight);
  heading.setEditable(false, false, false);
  heading.setBounds(24, 32, 184, 24);
  addAndMakeVisible(heading);

  setUpSwitch(*this, soundSettings, "Sound Settings",
              "Immersive audio, tone control, ON/OFF for bass management and calibration", 32);
  setUpSwitch(*this, inputs, "Inputs", "Name, mappings, gain/delay", 56);
  setUpSwitch(*this, outputs, "Outputs", "Gain/delay, equalizers, bass management", 80);
  setUpSwitch(*this, controls, "Misc", "Current input, display, remote settings, ...", 128);
  setUpSwitch(*this, loudspeakerSetup, "Loudspeaker Setup", "Loudspeaker setup", 104);
  setSize(384, 152);
}

VOQOpenSettingsDialog::~VOQOpenSettingsDialog() = default;

void VOQOpenSettingsDialog::setCheckedParts(bool soundSettingsOn, bool inputsOn, bool outputsOn,
                                            bool controlsOn) {
  soundSettings.setToggleState(soundSettingsOn, juce::dontSendNotification);
  inputs.setToggleState(inputsOn, juce::dontSendNotification);
  outputs.setToggleState(outputsOn, juce::dontSendNotification);
  controls.setToggleState(controlsOn, juce::dontSendNotification);
}

void VOQOpenSettingsDialog::setEnabledParts(bool soundSettingsOn, bool inputsOn, bool outputsOn,
                                            bool controlsOn) {
  soundSettings.setEnabled(soundSettingsOn);
  inputs.setEnabled(inputsOn);
  outputs.setEnabled(outputsOn);
  controls.setEnabled(controlsOn);
}
