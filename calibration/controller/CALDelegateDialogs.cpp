#include "CALDelegate.h"

// Placeholders until the editing dialogs are built: none is shown.

void CALDelegate::editLoudspeakerGroups() {}
void CALDelegate::editSpkMicSelections() {}
void CALDelegate::editPresets(int) {}
void CALDelegate::showCopyPresetsDialog() {}
