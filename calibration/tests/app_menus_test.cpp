// The menus of the running program, item by item: names, order, keys, and
// what is greyed or ticked offline and during the Before / After comparison.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALMenuBar.h"
#include "calibration_fixture.h"

namespace {

// "text|key" with - when greyed and * when ticked; "---" for a separator.
std::vector<std::string> shown(CALMenuBar& menuBar, const char* name) {
  std::vector<std::string> items;
  // The index is 0 for each menu, so it is the name that picks the menu.
  const juce::PopupMenu menu = menuBar.getMenuForIndex(0, name);
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    if (item.isSeparator) {
      // A separator is handled before the lines below, which go through the item's command manager
      // for its key.
      items.push_back("---");
      continue;
    }
    // The menu draws the first key the command manager maps to the item.
    const auto keys = item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand(item.itemID);
    const juce::String key = keys.isEmpty() ? juce::String() : keys.getFirst().getTextDescription();
    // The marks follow the key without a space, greyed before ticked. A greyed command without a
    // key gives "Revert to Saved|-", an available one "Reset|".
    items.push_back(item.text.toStdString() + "|" + key.toStdString() + (item.isEnabled ? "" : "-") +
                    (item.isTicked ? "*" : ""));
  }
  return items;
}

// The expected text comes from JUCE's own key description, so it matches on each platform:
// commandModifier is Ctrl on Windows and Linux and Command on macOS.
std::string ctrl(char key, bool shift = false) {
  const int modifiers = juce::ModifierKeys::commandModifier | (shift ? juce::ModifierKeys::shiftModifier : 0);
  return juce::KeyPress(key, modifiers, 0).getTextDescription().toStdString();
}

using ProgramMenus = CalibrationApp;

TEST_F(ProgramMenus, ConnectedWithoutAProjectFile) {
  start();
  auto& menuBar = *app->getMenuBar();
  EXPECT_EQ(shown(menuBar, "File"),
            (std::vector<std::string>{
                "Open Measurement ...|" + ctrl('o'), "Save Measurement ...|" + ctrl('s'),
                "Save Measurement As ...|" + ctrl('s', true), "Save Report ...|" + ctrl('r'), "Export .voq|",
                "Import .voq|", "Revert to Saved|-", "---", "Quit|" + ctrl('q')}));
  EXPECT_EQ(shown(menuBar, "Measure"),
            (std::vector<std::string>{"Test Sweep|" + ctrl('t'), "Measure|" + ctrl('m'),
                                      "Verification|" + ctrl('m', true) + "-"}));
  // In "Before|\\-" the escaped backslash is the key itself, and the minus after it is the greyed
  // mark. Without a project file "Revert to Saved" is greyed here just as in the File menu.
  EXPECT_EQ(shown(menuBar, "Mixer"),
            (std::vector<std::string>{"Compute Gains & Delays|", "---", "Reset|", "Revert to Saved|-",
                                      "Revert to VOQ|", "---", "Before|\\-"}));
  EXPECT_EQ(shown(menuBar, "Window"),
            (std::vector<std::string>{"Measurement|" + ctrl('m'), "Calibration|" + ctrl('k'),
                                      "Testing|" + ctrl('a')}));
  EXPECT_EQ(shown(menuBar, "Help"), std::vector<std::string>{"About ...|"});
}

TEST_F(ProgramMenus, OfflineRevertToVoqIsGreyed) {
  startOffline("VOQ 8");
  auto mixer = shown(*app->getMenuBar(), "Mixer");
  // Stops the test before the indexing below if the menu has another length; the separators count
  // as entries, so index 4 is the fifth row.
  ASSERT_EQ(mixer.size(), 7u);
  EXPECT_EQ(mixer[4], "Revert to VOQ|-");
  EXPECT_EQ(mixer[0], "Compute Gains & Delays|");
}

TEST_F(ProgramMenus, DuringTheComparisonBeforeIsTickedAndTheEditsAreGreyed) {
  start();
  // With a project file known, "Revert to Saved" becomes available and stays so during the
  // comparison, while the other commands of the Mixer menu apart from "Before" are greyed. Both
  // flags are set directly, without opening a file or starting a comparison.
  internals(delegate()).hasProjectFile = true;
  internals(delegate()).comparisonActive = true;
  auto& menuBar = *app->getMenuBar();
  const auto file = shown(menuBar, "File");
  EXPECT_EQ(file[1], "Save Measurement ...|" + ctrl('s') + "-");
  EXPECT_EQ(file[2], "Save Measurement As ...|" + ctrl('s', true) + "-");
  EXPECT_EQ(file[3], "Save Report ...|" + ctrl('r') + "-");
  EXPECT_EQ(shown(menuBar, "Mixer"),
            (std::vector<std::string>{"Compute Gains & Delays|-", "---", "Reset|-", "Revert to Saved|",
                                      "Revert to VOQ|-", "---", "Before|\\*"}));
  // A locked project can be saved during the comparison.
  internals(delegate()).workingState.main.lock = 1;
  // The lock goes into the working state and the live project alike, so the two copies agree when
  // the menu is built again.
  programState().live.main.lock = 1;
  EXPECT_EQ(shown(menuBar, "File")[1], "Save Measurement ...|" + ctrl('s'));
}

}  // namespace
