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

void CALDelegate::editPresets(PresetList presets) {
  AuralizationDialog content(*this, presets);
  if (runWindow("Edit Presets", content) != okResult) return;
  const NamedList list = namedList(workingState, content.getMode());
  if (list.on == nullptr) return;
  for (int i = 0; i < PROJECT_PRESETS; ++i) {
    list.on[i] = content.rowToggles[i]->getToggleState() ? 1 : 0;
    storeName(list.names[i], content.rowEditors[i]->getText());
  }
  if (content.getMode() == auralizationPresets)
    setNoiseSettings(workingState.noise);
  else
    setMainSettings(workingState.main);
}

void CALDelegate::showCopyPresetsDialog() {
  PresetChoiceDialog dialog(workingState.main);
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "Copy Presets:";
  alert.message = "\n\n";
  alert.buttons = {{"Continue", 1, {}}, {"Cancel", 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}};
  alert.content = &dialog;
  if (ui::ask(alert) != 1) return;

  CALProgramState& state = programState();
  if (!copyPresets(state.live, state.mainConfiguration, dialog.getSourceList().getSelectedId(),
                   dialog.getDestinationList().getSelectedId(), dialog.getModeList().getSelectedItemIndex()))
    return;
  workingState.dsp = state.live.dsp;
  setMixerSettings(state.live.dsp, true);
}
