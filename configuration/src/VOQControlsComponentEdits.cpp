// VOQControlsComponent: what each edit of the Misc tab sends. Every edit
// takes a fresh copy of a program-wide record, changes one field and hands
// the copy to the delegate.

#include "VOQControlsComponent.h"
#include "VOQDelegate.h"
#include "VOQDeviceState.h"
#include "VOQInputFilters.h"

namespace {

// Records keep switches as integers, 1 for on and 0 for off.
int32_t switchValue(const juce::Button& button) { return button.getToggleState() ? 1 : 0; }

// JUCE reserves item id 0 for "nothing selected", so ids start at 1 and id 1 stands for the stored
// value 0. With nothing selected the result is -1.
int32_t selectedValue(const juce::ComboBox& box) { return box.getSelectedId() - 1; }

// The leading decimal digits of a text as a remote identifier (an empty
// text is 0); the editor's filter keeps them below 256.
uint8_t remoteIdOf(const juce::String& text) {
  // Reading stops at the first character that is not a digit, so "12a4" gives 12.
  int value = 0;
  for (auto c : text) {
    if (!juce::CharacterFunctions::isDigit(c)) break;
    // The limit applies at every step, so a long text cannot overflow: "300" runs 3, 30, 255, and
    // each further digit leaves it at 255. This also makes the cast to one byte below lossless.
    value = std::min(255, value * 10 + static_cast<int>(c - '0'));
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

// Return and leaving the field take the same path; leaving after Return commits the name again,
// from the text already cleaned the first time.
void VOQControlsComponent::textEditorReturnKeyPressed(juce::TextEditor& editor) { commitName(editor); }

void VOQControlsComponent::textEditorFocusLost(juce::TextEditor& editor) { commitName(editor); }

// Finds the record field that belongs to the editor, writes the cleaned text there and reads it
// back into the editor, so the user sees the name as it is stored. An editor that is neither the
// DLNA name nor a room name falls through without sending anything.
void VOQControlsComponent::commitName(juce::TextEditor& editor) {
  if (&editor == &textEditorDLNAName) {
    voq_inputs inputs;
    delegate->getInputs(inputs);
    copySanitizedName(editor.getText(), inputs.dlna_name);
    // False suppresses the change message, so writing the stored name back does not count as
    // typing.
    editor.setText(nameText(inputs.dlna_name), false);
    delegate->setInputsCommon(inputs);
    return;
  }
  for (size_t k = 0; k < rooms.size(); ++k) {
    if (&editor != &rooms[k].name) continue;
    voq_setup setup = voqState().currentSetup;
    copySanitizedName(editor.getText(), setup.room_name[k]);
    editor.setText(nameText(setup.room_name[k]), false);
    delegate->setSetupNoSpkFmt(setup);
    return;
  }
}

// Runs at each change of the text, so typing 123 hands over 1, then 12, then 123. Name fields are
// turned away here because they are committed as a whole in commitName.
void VOQControlsComponent::textEditorTextChanged(juce::TextEditor& editor) {
  if (&editor != &textEditorRemoteID) return;
  voq_setup setup = voqState().currentSetup;
  setup.remote_id = remoteIdOf(editor.getText());
  delegate->setSetupNoSpkFmt(setup);
}

void VOQControlsComponent::comboBoxChanged(juce::ComboBox* box) {
  auto& state = voqState();
  if (box == &comboBoxCurrentInput) {
    voq_control control = state.currentControl;
    control.input = static_cast<uint32_t>(selectedValue(*box));
    delegate->setControl(control, true);
  } else if (box == &comboBoxPreset) {
    // A preset is stored in the entry of an input, so the current input in the control record
    // decides which entry changes. An index outside the table is dropped before it is used to read
    // the array.
    const uint32_t index = state.currentControl.input;
    if (index >= VOQ_MAX_INPUTS) return;
    voq_inputs inputs;
    delegate->getInputs(inputs);
    voq_input entry = inputs.inputs[index];
    entry.preset = selectedValue(*box);
    delegate->setInput(entry, index);
  } else if (box == &comboBoxPhonoType || box == &comboBoxAnalogFilter || box == &comboBoxUSBAudioClass) {
    // The three boxes share the common input settings: one fresh copy is read, and only the field
    // of the box that changed is replaced.
    voq_inputs inputs;
    delegate->getInputs(inputs);
    if (box == &comboBoxPhonoType) inputs.phono_type = selectedValue(*box);
    if (box == &comboBoxAnalogFilter) inputs.analog_filter = selectedValue(*box);
    if (box == &comboBoxUSBAudioClass) inputs.usb_audio_class = selectedValue(*box);
    delegate->setInputsCommon(inputs);
  } else if (box == &comboBoxOutputLineLevel || box == &comboBoxOutputDigital) {
    voq_setup setup = state.currentSetup;
    if (box == &comboBoxOutputLineLevel) setup.line_level = selectedValue(*box);
    if (box == &comboBoxOutputDigital) setup.output_digital = selectedValue(*box);
    delegate->setSetupNoSpkFmt(setup);
  }
}

// Only the volume sends while it moves; the delegate limits each rise.
void VOQControlsComponent::sliderValueChanged(juce::Slider* slider) {
  if (slider != &sliderVolume) return;
  voq_control control = voqState().currentControl;
  control.volume_dB = static_cast<float>(slider->getValue());
  delegate->setControl(control, true);
}

// The other sliders send when a drag ends or a value was typed.
void VOQControlsComponent::sliderDragEnded(juce::Slider* slider) {
  auto& state = voqState();
  // The slider works in double while the record fields are float, so the value is narrowed once
  // here for all the cases below.
  const auto value = static_cast<float>(slider->getValue());
  if (slider == &sliderAdhocBalance || slider == &sliderAdhocSub) {
    voq_adhoc adhoc = state.currentAdhoc;
    (slider == &sliderAdhocBalance ? adhoc.balance : adhoc.sub_gain_dB) = value;
    delegate->setAdhoc(adhoc);
    return;
  }
  // From here on the value belongs to the setup record, and the cases below only choose the field;
  // the copy is sent once at the end.
  voq_setup setup = state.currentSetup;
  if (slider == &sliderBrightness) {
    setup.display_brightness = value;
  } else if (slider == &sliderStandbyLED) {
    setup.standby_led = value;
  } else {
    // Points into the local copy, so the shared record stays untouched until the delegate receives
    // the whole setup. The volume slider matches no field and leaves the pointer null; its value
    // has already gone out while it moved.
    float* field = nullptr;
    for (size_t b = 0; b < bands.size(); ++b) {
      if (slider == &bands[b].er) field = &setup.clarity_er_ms[b];
      if (slider == &bands[b].reverbGain) field = &setup.clarity_r_gain_dB[b];
      if (slider == &bands[b].reverbTime) field = &setup.clarity_rt60_ms[b];
    }
    for (size_t k = 0; k < rooms.size(); ++k)
      if (slider == &rooms[k].gain) field = &setup.room_gain_dB[k];
    if (!field) return;  // the volume
    *field = value;
  }
  delegate->setSetupNoSpkFmt(setup);
}

void VOQControlsComponent::buttonClicked(juce::Button* button) {
  auto& state = voqState();
  // Mute lives in the control record with the volume, while the switches below belong to the setup
  // record.
  if (button == &toggleButtonMute) {
    voq_control control = state.currentControl;
    control.mute = switchValue(*button);
    delegate->setControl(control, true);
    return;
  }
  voq_setup setup = state.currentSetup;
  // Stays null for a button that matches none of the fields, and then nothing is sent.
  int32_t* field = nullptr;
  if (button == &toggleVolumeLock) field = &setup.volume_off;
  if (button == &toggleButtonDisplaySleep) field = &setup.display_sleep;
  if (button == &toggleButtonRemotePairing) field = &setup.remote_pairing;
  if (button == &toggleButtonLockSettings) field = &setup.lock_settings;
  if (button == &toggleClarityTuning) field = &setup.clarity_tuning;
  if (button == &toggleForgetChanges) field = &setup.save_off;
  for (size_t k = 0; k < rooms.size(); ++k)
    if (button == &rooms[k].mute) field = &setup.room_mute[k];
  if (!field) return;
  *field = switchValue(*button);
  delegate->setSetupNoSpkFmt(setup);
}
