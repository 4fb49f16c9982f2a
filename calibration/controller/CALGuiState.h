#pragma once
// The selected tabs and the Tuning page's mixer-pane form as a project's gui
// block keeps them.

#include "CALDelegate.h"

// The tabs and the pane as the pages show them now; a page that is missing
// or shows no recordable state leaves its field as it was.
void recordGuiState(CALDelegate& delegate, GuiSettings& gui);

// Shows the tabs and the pane the block holds: main tab 0..2, analysis tab
// 0..5 when the page has it, the Testing page's first tab for 5, the pane
// minimised or full; main tab 4 refreshes the in-car page. The Demo page
// (3) is never shown, so it is not refreshed.
void restoreGuiState(CALDelegate& delegate, const GuiSettings& gui);
