// "Edit Presets" from the main window's preset list, worked with the mouse
// and the keyboard: a ticked preset needs a name the list can show.

#include <cstring>

#include "AuralizationDialog.h"
#include "CALDelegateInternals.h"
#include "calibration_fixture.h"
#include "testsupport/dialog_on_screen.h"
#include "testsupport/user_input.h"

namespace {

// Drives the real preset dialog with simulated clicks and keys while the fixture answers the
// alerts around it. The helpers run inside the expectation callbacks, when the dialog's content
// exists.
class PresetNames : public CalibrationApp {
 protected:
  // Counted from 0, so the message to the user calls it row 5.
  static constexpr int kRow = 4;  // "Preset 5"

  // Ticks the row and leaves in its name only what is typed (blanks or
  // nothing).
  void tickWithName(juce::Component* content, const juce::String& typed) {
    auto& dialog = dynamic_cast<AuralizationDialog&>(*content);
    testsupport::DialogOnScreen shown(dialog);
    // Clicked only when unticked, since a click on a ticked row would clear it.
    if (!dialog.rowToggles[kRow]->getToggleState()) input.click(*dialog.rowToggles[kRow]);
    juce::TextEditor& name = *dialog.rowEditors[kRow];
    // A failed ASSERT leaves this function but not the test that called it, so the alerts after it
    // still run.
    ASSERT_TRUE(input.clickToFocus(name));
    // Selecting everything first lets one backspace remove a name of any length.
    input.press(name, juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
    input.press(name, juce::KeyPress(juce::KeyPress::backspaceKey));
    if (typed.isNotEmpty()) {
      ASSERT_TRUE(input.typeInto(name, typed));
    }
    ASSERT_TRUE(dialog.rowToggles[kRow]->getToggleState());
    ASSERT_EQ(name.getText(), typed);
  }

  juce::StringArray listed() {
    juce::ComboBox& list = mainComponent().getPresetCombo();
    juce::StringArray texts;
    for (int i = 0; i < list.getNumItems(); ++i) texts.add(list.getItemText(i));
    return texts;
  }

  testsupport::UserInput input;
};

TEST_F(PresetNames, ATickedPresetWithoutANameIsRefusedAndTheWindowComesBack) {
  start();
  const struct {
    // The row answered with OK comes last: it stores "Night", and a Cancel row after it would find
    // that name in the list.
    const char* typed;
    const char* secondAnswer;  // when the window comes back
  } rows[] = {{"", "Cancel"}, {"   ", "Cancel"}, {"", "OK"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(juce::String("\"") + row.typed + "\", then " + row.secondAnswer);
    // A copy, not a reference, since the live settings may change before the comparison.
    const MainSettings before = programState().live.main;
    // The three expectations are queued before the menu choice that opens the dialog: the edit,
    // the refusal, and the window coming back. None may be left over, which shows that the refusal
    // really led back to the dialog.
    ui->expectAlert("Edit Presets", "", "OK",
                    [&](juce::Component* content) { tickWithName(content, row.typed); });
    ui->expectAlert("ERROR!", "Row 5 is ticked but has no name. Give it a name or untick it.", "OK");
    // The rows as they were edited; a name given.
    ui->expectAlert("Edit Presets", "", row.secondAnswer, [&](juce::Component* content) {
      auto& dialog = dynamic_cast<AuralizationDialog&>(*content);
      EXPECT_TRUE(dialog.rowToggles[kRow]->getToggleState());
      EXPECT_EQ(dialog.rowEditors[kRow]->getText(), row.typed);
      testsupport::DialogOnScreen shown(dialog);
      ASSERT_TRUE(input.typeInto(*dialog.rowEditors[kRow], "Night"));
    });
    ASSERT_TRUE(input.chooseComboItem(mainComponent().getPresetCombo(), "Edit Presets..."));
    EXPECT_EQ(ui->pendingExpectations(), 0u);

    const MainSettings& main = programState().live.main;
    if (juce::String(row.secondAnswer) == "Cancel") {
      // Cancel after a refusal must leave the whole record as it was, byte for byte, not just the
      // name.
      EXPECT_EQ(std::memcmp(&main, &before, sizeof before), 0);
      EXPECT_FALSE(listed().contains("Night"));
    } else {
      EXPECT_EQ(main.preset_on[kRow], 1);
      EXPECT_STREQ(main.preset_name[kRow], "Night");
      EXPECT_TRUE(listed().contains("Night"));
    }
  }
}

}  // namespace
