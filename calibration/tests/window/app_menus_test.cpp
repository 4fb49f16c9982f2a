// The menus of the running program, item by item: names, order, keys, and
// what is greyed or ticked offline and during the Before / After comparison.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALMenuBar.h"
#include "MeasurementComponent.h"
#include "calibration_fixture.h"
#include "measurement_page_fixture.h"
#include "registered_page.h"
#include "testsupport/gui.h"
#include "testsupport/user_input.h"

namespace {

// "text|key" with - when greyed and * when ticked; "---" for a separator.
std::vector<std::string> shown(CALMenuBar& menuBar, const char* name) {
  std::vector<std::string> items;
  const juce::PopupMenu menu = menuBar.getMenuForIndex(0, name);
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    if (item.isSeparator) {
      items.push_back("---");
      continue;
    }
    // The menu draws the first key the command manager maps to the item.
    const auto keys = item.commandManager->getKeyMappings()->getKeyPressesAssignedToCommand(item.itemID);
    const juce::String key = keys.isEmpty() ? juce::String() : keys.getFirst().getTextDescription();
    items.push_back(item.text.toStdString() + "|" + key.toStdString() + (item.isEnabled ? "" : "-") +
                    (item.isTicked ? "*" : ""));
  }
  return items;
}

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
  EXPECT_EQ(shown(menuBar, "Measure"), (std::vector<std::string>{"Test Sweep|" + ctrl('t'), "Measure|",
                                                                 "Verification|" + ctrl('m', true) + "-"}));
  EXPECT_EQ(shown(menuBar, "Mixer"),
            (std::vector<std::string>{"Compute Gains & Delays|", "---", "Reset|", "Revert to Saved|-",
                                      "Revert to VOQ|", "---", "Before|\\-"}));
  EXPECT_EQ(
      shown(menuBar, "Window"),
      (std::vector<std::string>{"Measurement|" + ctrl('m'), "Tuning|" + ctrl('k'), "Testing|" + ctrl('a')}));
  EXPECT_EQ(shown(menuBar, "Help"), std::vector<std::string>{"About ...|"});
}

TEST_F(ProgramMenus, OfflineRevertToVoqIsGreyed) {
  startOffline("VOQ 8");
  auto mixer = shown(*app->getMenuBar(), "Mixer");
  ASSERT_EQ(mixer.size(), 7u);
  EXPECT_EQ(mixer[4], "Revert to VOQ|-");
  EXPECT_EQ(mixer[0], "Compute Gains & Delays|");
}

TEST_F(ProgramMenus, DuringTheComparisonBeforeIsTickedAndTheEditsAreGreyed) {
  start();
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
  programState().live.main.lock = 1;
  EXPECT_EQ(shown(menuBar, "File")[1], "Save Measurement ...|" + ctrl('s'));
}

// F10 and Alt with a menu's first letter open the menu bar; the arrow keys
// go on to the neighbouring menus.
TEST_F(ProgramMenus, TheKeyboardOpensTheMenus) {
  start();
  auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  testsupport::UserInput input;

  ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress(juce::KeyPress::F10Key)));
  juce::Component* fileMenu = nullptr;
  ASSERT_TRUE(testsupport::pumpMessagesUntil([&] { return (fileMenu = input.openMenu(bar)) != nullptr; }));
  input.press(*fileMenu, juce::KeyPress(juce::KeyPress::leftKey));
  ui->expectAlert("VOQ Calibration", "*", "Close");
  ASSERT_TRUE(input.chooseInOpenBarMenu(bar, "Help", "About ..."));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// Alt and a letter open the menu from a text field too, which keeps its text.
TEST_F(ProgramMenus, AltAndALetterOpenTheMenuFromATextField) {
  start();
  auto& bar = dynamic_cast<juce::MenuBarComponent&>(*window().getMenuBarComponent());
  auto& page = registeredPageIn<MeasurementComponent>(delegate().measurementComponent);
  auto& inputOffset = dynamic_cast<juce::Label&>(*page.getChildComponent(inputOffsetValue));
  testsupport::UserInput input;
  ASSERT_TRUE(input.clickToFocus(inputOffset));
  auto* field = inputOffset.getCurrentTextEditor();
  ASSERT_NE(field, nullptr);
  const juce::String typed = field->getText();

  ASSERT_TRUE(input.pressOnKeyboard(window(), juce::KeyPress('w', juce::ModifierKeys::altModifier, 'w')));
  ASSERT_TRUE(input.chooseInOpenBarMenu(bar, "Window", "Tuning"));
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), 1);
  EXPECT_EQ(inputOffset.getText(), typed);
}

// Ctrl+M shows the Measurement tab; Measure is on its menu without a key.
TEST_F(ProgramMenus, CtrlMShowsTheMeasurementTabAndMeasuresNothing) {
  start();
  mainComponent().setCurrentTabIndex(2);
  const size_t shownBefore = ui->shown().size();
  testsupport::UserInput input;
  input.press(window(), juce::KeyPress('m', juce::ModifierKeys::commandModifier, 0));
  EXPECT_EQ(mainComponent().getCurrentTabIndex(), 0);
  EXPECT_EQ(ui->shown().size(), shownBefore);
}

}  // namespace
