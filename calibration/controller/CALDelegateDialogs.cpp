// The editing dialogs' windows: each runs its content modally in an alert
// window with "OK" and "Cancel" (also Escape) and settles the working copy
// when it closes.

#include <cstring>

#include "AuralizationDialog.h"
#include "CALDelegate.h"
#include "CALProgramState.h"
#include "EditGroupsDialog.h"
#include "EditGroupsDialog2.h"
#include "named_lists.h"
#include "ui/services.h"

namespace {

constexpr int okResult = 1;
// Names keep a byte of the slot spare: at most 23 bytes and the zero.
constexpr int storedNameBytes = PROJECT_NAME_SIZE - 1;

int runEditingWindow(const juce::String& title, juce::Component& content) {
  ui::Alert window;
  window.icon = ui::Icon::info;
  window.title = title;
  window.buttons = {{"OK", okResult, {}}, {"Cancel", 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}};
  window.content = &content;
  return ui::ask(window);
}

// The text as UTF-8, cut at a character boundary, the rest of the slot zero.
void storeName(char (&slot)[PROJECT_NAME_SIZE], const juce::String& text) {
  std::memset(slot, 0, sizeof slot);
  text.copyToUTF8(slot, storedNameBytes);
}

}  // namespace

void CALDelegate::editLoudspeakerGroups() {
  EditGroupsDialog content(*this, 0);
  if (runEditingWindow("Edit Loudspeaker Groups", content) != okResult)
    workingState.main = programState().live.main;
}

void CALDelegate::editSpkMicSelections() {
  EditGroupsDialog2 content(*this);
  if (runEditingWindow("Edit Spk-Mic Selections", content) != okResult)
    workingState.main = programState().live.main;
}

void CALDelegate::editPresets(int mode) {
  AuralizationDialog content(*this, mode);
  if (runEditingWindow("Edit Presets", content) != okResult) return;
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

void CALDelegate::showCopyPresetsDialog() {}
