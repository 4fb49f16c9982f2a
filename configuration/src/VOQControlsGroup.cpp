/*
 * Shows and edits values from three records: control for the input, volume and mute, inputs for
 * the preset, and setup for the volume lock. That split is why two update methods refill the
 * group. Each handler takes a current copy of its record from the delegate, changes one field and
 * hands the copy back. The update methods set the controls without notifications, so a refresh
 * does not return as an edit.
 */
#include "VOQControlsGroup.h"

#include "VOQDelegate.h"
#include "VOQNameList.h"
#include "VOQSliderStyle.h"

using namespace voq_misc;

VOQControlsGroup::VOQControlsGroup(VOQDelegate& owner, const Form& form) : delegate(owner) {
  setText(TRANS("Controls"));
  setUpLabel(inputLabel, TRANS("Input"), true);
  setUpLabel(presetLabel, TRANS("Preset"), true);
  setUpLabel(volumeLabel, TRANS("Volume"), true);
  setUpCombo(inputList, this);
  setUpCombo(presetList, this);
  presetList.setTooltip(TRANS("The current preset is associated to the current input."));
  setUpSlider(volume, -80.0, 10.0, 1.0, " dB", this);
  setUpToggle(mute, TRANS("Mute"), this);
  setUpToggle(volumeLock, TRANS("Volume Lock"), this);
  addAll(*this,
         {&inputLabel, &inputList, &presetLabel, &presetList, &volumeLabel, &volume, &mute, &volumeLock});
  // The compact form hides the lock, yet updateSetup still sets it.
  volumeLock.setVisible(!form.compact);

  inputLabel.setBounds(12, 20, 60, rowHeight);
  inputList.setBounds(76, 20, 276, rowHeight);
  presetLabel.setBounds(12, 48, 60, rowHeight);
  presetList.setBounds(76, 48, 276, rowHeight);
  volumeLabel.setBounds(16, 85, 60, rowHeight);
  volume.setBounds(76, 86, 276, rowHeight);
  mute.setBounds(76, 108, 60, rowHeight);
  volumeLock.setBounds(148, 108, 120, rowHeight);
}

VOQControlsGroup::~VOQControlsGroup() = default;

void VOQControlsGroup::update(const voq_inputs& inputs, const voq_control& control,
                              const voq_presets& presets) {
  fillNameList(inputList, inputs.inputs, inputs.num_inputs, static_cast<int>(control.input));
  // The preset of the current input, when that input exists.
  const int currentPreset = control.input < VOQ_MAX_INPUTS ? inputs.inputs[control.input].preset : -1;
  // With input 3 current, the preset comes from entry 3; an input index beyond the table gives -1,
  // so the array is not read out of range.
  fillNameList(presetList, presets.presets, presets.num_presets, currentPreset);
  voq_slider_style::load(volume, control.volume_dB);
  mute.setToggleState(control.mute != 0, juce::dontSendNotification);
}

void VOQControlsGroup::updateSetup(const voq_setup& setup) {
  volumeLock.setToggleState(setup.volume_off != 0, juce::dontSendNotification);
}

void VOQControlsGroup::comboBoxChanged(juce::ComboBox* box) {
  const auto& records = delegate.records();
  if (box == &inputList) {
    voq_control control = records.currentControl;
    control.input = static_cast<uint32_t>(selectedValue(*box));
    delegate.setControl(control, true);
    return;
  }
  // The only other list is the preset list. Its choice is stored with the current input, so the
  // index comes from the control record.
  const uint32_t index = records.currentControl.input;
  if (index >= VOQ_MAX_INPUTS) return;
  voq_inputs inputs;
  delegate.getInputs(inputs);
  // The whole entry is copied so that its other fields go back unchanged with the new preset.
  voq_input entry = inputs.inputs[index];
  entry.preset = selectedValue(*box);
  delegate.setInput(entry, index);
}

// The argument is ignored because the volume is the only slider this group listens to.
void VOQControlsGroup::sliderValueChanged(juce::Slider*) {
  voq_control control = delegate.records().currentControl;
  control.volume_dB = static_cast<float>(volume.getValue());
  delegate.setControl(control, true);
}

void VOQControlsGroup::buttonClicked(juce::Button* button) {
  if (button == &mute) {
    voq_control control = delegate.records().currentControl;
    control.mute = switchValue(*button);
    delegate.setControl(control, true);
    return;
  }
  // The remaining switch is the volume lock, which is kept in the setup record.
  voq_setup setup = delegate.records().currentSetup;
  setup.volume_off = switchValue(*button);
  delegate.setSetupNoSpkFmt(setup);
}
