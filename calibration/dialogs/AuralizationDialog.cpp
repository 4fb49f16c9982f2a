#include "AuralizationDialog.h"

#include <cstring>

#include "named_lists.h"

AuralizationDialog::AuralizationDialog(CALDelegate& delegate, int listMode) : mode(listMode) {
  for (int i = 0; i < rowSlots; ++i) {
    rowToggles[i] = toggles.add(std::make_unique<juce::ToggleButton>("Name"));
    rowEditors[i] = editors.add(std::make_unique<juce::TextEditor>("group name text editor"));
  }
  const NamedList list = namedList(delegate.workingState, mode);
  if (list.on == nullptr) return;
  for (int i = 0; i < PROJECT_PRESETS; ++i) {
    rowToggles[i]->setToggleState(list.on[i] != 0, juce::dontSendNotification);
    rowEditors[i]->setText(
        juce::String::fromUTF8(list.names[i], static_cast<int>(strnlen(list.names[i], PROJECT_NAME_SIZE))));
  }
}
