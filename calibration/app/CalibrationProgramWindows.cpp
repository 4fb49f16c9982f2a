/*
 * Implements the program's window interface with modal dialogs and hands the answers back as plain
 * values. Each chooser builds its dialog on the stack, waits for the user, and returns nullopt
 * when the user backs out; otherwise it reads the controls before the dialog is destroyed.
 * installCalibrationProgramWindows() must run before the program asks for one of these windows.
 */
#include "CalibrationProgramWindows.h"

#include "AuralizationDialog.h"
#include "CALDelegate.h"
#include "CalibrationToolApplication.h"
#include "EditGroupsDialog.h"
#include "EditGroupsDialog2.h"
#include "EditingWindow.h"
#include "PresetChoiceDialog.h"
#include "ResetMixerDialog.h"
#include "VerificationMeasurementDialog.h"
#include "named_lists.h"
#include "ui/services.h"

namespace {

using editing::okResult;

// Gives the result 0, which the callers below treat as cancelled, for a click as well as for the
// Escape key.
ui::Button escapeButton(const char* text) { return {text, 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}; }

}  // namespace

void installCalibrationProgramWindows() {
  // Static because the installed pointer is used long after this function returns.
  static CalibrationProgramWindows windows;
  installProgramWindows(&windows);
}

void CalibrationProgramWindows::updateWindowTitle(juce::DocumentWindow& window, bool connected) {
  CalibrationToolApplication::updateWindowTitle(window, connected);
}

void CalibrationProgramWindows::editLoudspeakerGroups(CALDelegate& delegate) {
  EditGroupsDialog::runWindow(delegate, 0);
}

bool CalibrationProgramWindows::editSpkMicSelections(CALDelegate& delegate) {
  EditGroupsDialog2 content(delegate);
  if (editing::runWindow("Edit Spk-Mic Selections", content) != okResult) return false;
  content.storeRows();  // a name typed just before OK
  return true;
}

std::optional<CALDelegate::PresetList> CalibrationProgramWindows::editPresets(CALDelegate& delegate,
                                                                              CALDelegate::PresetList presets,
                                                                              ProjectState& edited) {
  // Created outside the loop so that the edited rows survive when the window is shown again.
  AuralizationDialog content(delegate, presets);
  // A ticked entry without a name would be missing from its list: the
  // window comes back with the rows as they were edited.
  for (;;) {
    if (editing::runWindow("Edit Presets", content) != okResult) return std::nullopt;
    // The row index counts from zero and is negative when no row fails the check; row 0 is
    // reported to the user as "Row 1".
    const int unnamed = content.firstTickedRowWithoutName();
    if (unnamed < 0) break;
    ui::showMessage(
        ui::Icon::info, "ERROR!",
        "Row " + juce::String(unnamed + 1) + " is ticked but has no name. Give it a name or untick it.");
  }
  // The project is written from here on, after OK and the name check, so cancelling leaves it as
  // it was. The list is the one the window shows at the end, which is also the one returned.
  const NamedList list = namedList(edited, content.getMode());
  if (list.on == nullptr) return std::nullopt;
  for (int i = 0; i < PROJECT_PRESETS; ++i) {
    list.on[i] = content.rowToggles[i]->getToggleState() ? 1 : 0;
    editing::storeName(list.names[i], content.rowEditors[i]->getText());
  }
  return content.getMode();
}

std::optional<ProgramWindows::PresetCopy> CalibrationProgramWindows::choosePresetCopy(
    const MainSettings& main) {
  // Declared before the alert, which keeps a plain pointer to it as its content.
  PresetChoiceDialog dialog(main);
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "Copy Presets:";
  alert.message = "\n\n";
  alert.buttons = {{"Continue", 1, {}}, escapeButton("Cancel")};
  alert.content = &dialog;
  if (ui::ask(alert) != 1) return std::nullopt;
  // Source and destination are combo box item IDs, while the mode is a zero-based index; the
  // receiver must not treat them alike.
  return PresetCopy{dialog.getSourceList().getSelectedId(), dialog.getDestinationList().getSelectedId(),
                    dialog.getModeList().getSelectedItemIndex()};
}

std::optional<ProgramWindows::MixerReset> CalibrationProgramWindows::chooseMixerReset() {
  ResetMixerDialog dialog;
  ui::Alert window;
  window.icon = ui::Icon::info;
  window.title = "Reset Mixer";
  window.message = "\n\n";
  window.buttons = {{"Continue", okResult, {}}, escapeButton("Cancel")};
  window.content = &dialog;
  // Compares with okResult, the value given to "Continue" above, so any other way of closing the
  // window resets nothing.
  if (ui::ask(window) != okResult) return std::nullopt;
  return MixerReset{dialog.getGainDelayToggle().getToggleState(),
                    dialog.getEqualizerToggle().getToggleState()};
}

std::optional<ProgramWindows::Verification> CalibrationProgramWindows::chooseVerification(
    const ProjectState& working) {
  VerificationMeasurementDialog dialog(working);
  // A verification needs a microphone position: without one only "Cancel".
  const bool positions = dialog.getPositionList().getNumItems() > 0;
  ui::Alert alert;
  alert.icon = ui::Icon::info;
  alert.title = "Verification Measurement";
  // The last value enables the button, so with an empty position list "Measure" cannot be chosen.
  alert.buttons = {{"Measure", 1, {}, positions}, escapeButton("Cancel")};
  alert.content = &dialog;
  if (ui::ask(alert) == 0) return std::nullopt;
  // Item IDs start at 1 because a combo box reserves 0 for no selection; subtracting 1 makes ID 1
  // position 0.
  return Verification{
      dialog.getPositionList().getSelectedId() - 1, dialog.getGainsDelaysToggle().getToggleState(),
      dialog.getEqualizerToggle().getToggleState(), dialog.getBassManagementToggle().getToggleState(),
      dialog.getToneControlToggle().getToggleState()};
}
