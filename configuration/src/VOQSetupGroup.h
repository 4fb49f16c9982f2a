#pragma once
// The Misc tab's "Setup" group: one row each (caption and control) for the
// common input settings (phono type, analog filter, USB audio class,
// network name) and the setup's output level, output digital, display,
// standby light, remote control, settings lock and "forget changes". The
// compact form leaves out the input settings, the output rows and the
// network name; before hardware revision 2 there is no Output Digital row.

#include <array>

#include "VOQMiscControls.h"
#include "VOQTypedEdits.h"

class VOQDelegate;

class VOQSetupGroup final : public juce::GroupComponent,
                            private juce::TextEditor::Listener,
                            private juce::ComboBox::Listener,
                            private juce::Slider::Listener,
                            private juce::Button::Listener {
 public:
  enum Row {
    phonoType,
    analogFilter,
    usbAudioClass,
    lineLevel,
    outputDigital,
    networkName,
    displaySleep,
    displayBrightness,
    standbyLed,
    remotePairing,
    remoteId,
    lockSettings,
    forgetChanges,
    rowCount
  };

  VOQSetupGroup(VOQDelegate& delegate, const voq_misc::Form& form, int modelCode);
  ~VOQSetupGroup() override;

  // Phono type, analog filter, USB audio class and network name, without
  // notifications.
  void updateInputs(const voq_inputs& inputs);
  // The setup's rows, without notifications.
  void updateSetup(const voq_setup& setup);

  juce::Label& caption(Row row) { return captions[static_cast<size_t>(row)]; }
  juce::Component& control(Row row);
  template <typename T>
  T& control(Row row) {
    return dynamic_cast<T&>(control(row));
  }

 private:
  void textEditorReturnKeyPressed(juce::TextEditor&) override;
  void textEditorFocusLost(juce::TextEditor&) override;
  void textEditorTextChanged(juce::TextEditor&) override;
  void comboBoxChanged(juce::ComboBox* box) override;
  void sliderDragEnded(juce::Slider* slider) override;
  void sliderValueChanged(juce::Slider*) override {}
  void buttonClicked(juce::Button* button) override;
  // The typed network name as the box accepts it goes to the delegate.
  juce::String commitNetworkName(const juce::String& typed);
  // A typed remote identifier is stored at once and sent once typing pauses.
  juce::String commitRemoteId(const juce::String& typed);
  void placeRows(const voq_misc::Form& form);

  VOQDelegate& delegate;
  std::array<juce::Label, rowCount> captions;
  juce::ComboBox phonoTypeList, analogFilterList, usbAudioClassList, lineLevelList, outputDigitalList;
  VOQTextField networkNameEditor, remoteIdEditor;
  juce::ToggleButton displaySleepSwitch, remotePairingSwitch, lockSettingsSwitch, forgetChangesSwitch;
  juce::Slider brightnessSlider, standbyLedSlider;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQSetupGroup)
};
