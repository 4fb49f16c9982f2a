// The editing dialogs' windows: each runs its content modally in an alert
// window with "OK" and "Cancel" (also Escape) and settles the working copy
// when it closes.

#include <cstring>

#include "AuralizationDialog.h"
#include "CALDelegate.h"
#include "CALProgramState.h"
#include "EditGroupsDialog.h"
#include "EditGroupsDialog2.h"
#include "EditingWindow.h"
#include "PresetChoiceDialog.h"
#include "named_lists.h"
#include "preset_copy.h"
#include "ui/services.h"

namespace {

using editing::okResult;
using editing::runWindow;
using editing::storeName;

}  // namespace

void CALDelegate::editLoudspeakerGroups() { EditGroupsDialog::runWindow(*this, 0); }

void CALDelegate::editSpkMicSelections() {
  EditGroupsDialog2 content(*this);
  if (runWindow("Edit Spk-Mic Selections", content) == okResult)
    content.storeRows();  // a name typed just before OK
  else
    workingState.main = programState().live.main;
}

void CALDelegate::editPresets(int mode) {
  AuralizationDialog content(*this, mode);
  if (runWindow("Edit Presets", content) != okResult) return;
  const NamedList list = namedList(workingState, content.getMode());
  if (list.on == nullptr) return;
  for (int i = 0; i < PROJECT_PRESETS; ++i) {
    list.on[i] = content.rowToggles[i]->getToggleState() ? 1 : 0;
    storeName(list.names[i], content.rowEditors[i]->getText());
  }
  if (content.getMode() == 0)
    setNoiseSettings(workingState.noise);
  else
    setMainSettings(workingState.main);
}

namespace {

void addLabel(PresetChoiceDialog& dialog, const juce::String& text, juce::Rectangle<int> bounds) {
  auto* label = new juce::Label({}, text);
  label->setJustificationType(juce::Justification::centredLeft);
  label->setBounds(bounds);
  dialog.addAndMakeVisible(label);
}

juce::ComboBox* addChoice(PresetChoiceDialog& dialog, juce::Rectangle<int> bounds) {
  auto* box = new juce::ComboBox();
  box->setTextWhenNoChoicesAvailable("(no choices)");
  box->setBounds(bounds);
  box->addListener(&dialog);
  dialog.addAndMakeVisible(box);
  return box;
}

// The main configuration, then every preset that exists, by name.
void addConfigurations(juce::ComboBox& box, const MainSettings& main) {
  box.addItem("Default DSP Config", PRESET_CHOICE_MAIN);
  for (int p = 0; p < PROJECT_PRESETS; ++p) {
    if (!main.preset_on[p]) continue;
    const char* name = main.preset_name[p];
    box.addItem(juce::String::fromUTF8(name, static_cast<int>(strnlen(name, PROJECT_NAME_SIZE))),
                PRESET_CHOICE_FIRST_PRESET + p);
  }
}

}  // namespace

void CALDelegate::showCopyPresetsDialog() {
  PresetChoiceDialog dialog;
  dialog.setSize(560, 80);
  addLabel(dialog, "Source", {48, 8, 56, 24});
  juce::ComboBox* source = addChoice(dialog, {104, 8, 176, 24});
  addLabel(dialog, "Destination", {288, 8, 88, 24});
  juce::ComboBox* destination = addChoice(dialog, {376, 8, 176, 24});
  juce::ComboBox* mode = addChoice(dialog, {104, 40, 448, 24});

  addConfigurations(*source, workingState.main);
  addConfigurations(*destination, workingState.main);
  destination->addItem("All Presets", PRESET_CHOICE_ALL_PRESETS);
  destination->addItem("Default DSP Config & All Presets", PRESET_CHOICE_MAIN_AND_ALL_PRESETS);
  mode->addItem("Copy all parameters", 1);
  mode->addItem("Copy only calibration (gain, delay, polarity, eqs)", 2);
  mode->addItem("Copy only calibration of currently selected channels", 3);
  for (juce::ComboBox* box : {source, destination, mode}) box->setSelectedId(1, juce::dontSendNotification);

  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "Copy Presets:";
  alert.message = "\n\n";
  alert.buttons = {{"Continue", 1, {}}, {"Cancel", 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}};
  alert.content = &dialog;
  if (ui::ask(alert) != 1) return;

  CALProgramState& state = programState();
  if (!copyPresets(state.live, state.mainConfiguration, source->getSelectedId(), destination->getSelectedId(),
                   mode->getSelectedItemIndex()))
    return;
  workingState.dsp = state.live.dsp;
  setMixerSettings(state.live.dsp, true);
}
