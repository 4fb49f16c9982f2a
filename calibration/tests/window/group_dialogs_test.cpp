// The group editor and the speaker-microphone selections dialog: what they
// show, what a store writes, and what OK and Cancel leave behind.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "EditGroupsDialog.h"
#include "EditGroupsDialog2.h"
#include "testsupport/dialog_on_screen.h"
#include "testsupport/gui.h"
#include "testsupport/user_input.h"
#include "ui/text.h"

namespace {

// Drives the group editor and the selections dialog on a project of four loudspeakers and six
// microphone positions, and compares two copies of the settings: the live record in the program
// state and the delegate's working copy. A test first shapes the copies, because the dialogs pick
// up their state when constructed, then acts on the child widgets and reads the copies back. Edits
// in the group editor reach the live record while it is open, whereas the selections dialog
// changes only the working copy. Where a window is opened for real, its scripted answer has to be
// queued on the ui object beforehand.
class GroupDialogs : public testing::Test {
 protected:
  void SetUp() override {
    resetProgramState();
    ProjectState& s = live();
    s.measurement.nchan_spk = 4;
    s.measurement.nchan_mic = 6;
    for (int i = 0; i < PROJECT_MAX_SPEAKERS; ++i)
      std::snprintf(s.measurement.names_spk[i], 25, "S%d", i + 1);
    for (int i = 0; i < PROJECT_MAX_MICS; ++i) std::snprintf(s.measurement.names_mic[i], 25, "M%d", i + 1);
    for (int g = 0; g < PROJECT_GROUPS; ++g) {
      std::snprintf(s.main.spk_group_name[g], 25, "Spk group %d", g + 1);
      std::snprintf(s.main.mic_group_name[g], 25, "Mic group %d", g + 1);
      // One loudspeaker per group, wrapping after the fourth: group 5 (g = 4) holds S1 again.
      s.main.spk_group[g] = uint64_t{1} << (g % 4);
      // Two neighbouring positions per group. The remainder stops at 4, so the highest pair is 3
      // << 4 = 0x30, M5 and M6, which still lies within the six positions.
      s.main.mic_group[g] = uint64_t{3} << (g % 5);
    }
    s.main.spk_include = 0x1;
    s.main.mic_include = 0x1;
    // Both copies must start equal: the cancel test compares each of them with one snapshot of the
    // live record.
    internals(delegate).workingState = s;
  }
  void TearDown() override { resetProgramState(); }

  static ProjectState& live() { return programState().live; }
  MainSettings& working() { return internals(delegate).workingState.main; }

  // Declared before the delegate, so it is constructed first and destroyed after it.
  testsupport::ScriptedUiForTest ui;
  CALDelegate delegate;
};

// ==== Group editor ====

TEST_F(GroupDialogs, PagesShowFourteenGroupsEach) {
  EditGroupsDialog dialog(delegate, 1);
  EXPECT_EQ(dialog.pageList.getItemText(0), ui::textFromBytes("Show 1 \xe2\x80\x93 14"));
  EXPECT_EQ(dialog.pageList.getItemText(1), ui::textFromBytes("Show 15 \xe2\x80\x93 28"));
  EXPECT_EQ(dialog.getWidth(), 650);
  // The toggles are indexed by row, as the store test shows where toggles[3] switches group 4. The
  // two names here therefore belong to two different rows.
  EXPECT_EQ(dialog.toggles[0]->getName(), "Group 1");
  EXPECT_EQ(dialog.toggles[1]->getName(), "group active button");
  EXPECT_EQ(dialog.editors[0]->getText(), "Mic group 1");
  EXPECT_EQ(dialog.memberLists[0]->getNumItems(), 6);
  // Item ids are the member's bit number plus one: group 1 is 0x3, bits 0 and 1, hence ids 1 and
  // 2.
  EXPECT_TRUE(dialog.memberLists[0]->isItemTicked(1) && dialog.memberLists[0]->isItemTicked(2));
  // The same fourteen rows are refilled for the second page, so row r now stands for group index
  // 14 + r.
  dialog.pageList.setSelectedId(2, juce::sendNotificationSync);
  for (int row : {0, 13})
    EXPECT_EQ(dialog.editors[static_cast<size_t>(row)]->getText(), "Mic group " + juce::String(15 + row));
  // Row 2 is index 16, and 3 << (16 % 5) = 0x6 sets bits 1 and 2, which are ids 2 and 3.
  EXPECT_TRUE(dialog.memberLists[2]->isItemTicked(3)) << "group 17: M2 and M3";
}

TEST_F(GroupDialogs, AStoreWritesTheWholePageAndAppliesIt) {
  // 0xf4 has bits 2 and 4 to 7 set. With four loudspeakers only bits 0 to 3 may survive a store,
  // which leaves 0x4. Group 21 below sits on the second page and must keep its high bits, since a
  // store covers just the page shown.
  working().spk_group[2] = 0xf4;  // members beyond the four loudspeakers
  working().spk_group[20] = 0xf0;
  EditGroupsDialog dialog(delegate, 0);
  // The text is 25 bytes long, with the two-byte character in bytes 23 and 24. The selections test
  // below shows that 23 bytes fit, so a plain cut would split this character; it has to go as a
  // whole, leaving the 22 letters.
  dialog.editors[5]->setText(ui::textFromBytes(std::string(22, 'a') + "\xc3\xa9z"));
  // This one toggle triggers the store, and the checks on rows 3 and 6 show that the store takes
  // in the rest of the page as well.
  dialog.toggles[3]->setToggleState(true, juce::sendNotificationSync);
  const MainSettings& l = live().main;
  EXPECT_EQ(l.spk_group_on[3], 1);
  EXPECT_EQ(l.spk_group[2], 0x4u) << "bits at or above n cleared";
  EXPECT_STREQ(l.spk_group_name[5], std::string(22, 'a').c_str()) << "cut at a character boundary";
  EXPECT_EQ(l.spk_group[20], 0xf0u) << "the other page untouched";
}

TEST_F(GroupDialogs, TypedNamesAreKeptOnPageSwitchAndOk) {
  EditGroupsDialog dialog(delegate, 0);
  dialog.editors[1]->setText("Centre");
  // The switch has to store the page being left before the rows are refilled, or the typed name
  // would be overwritten by that of group 16.
  dialog.pageList.setSelectedId(2, juce::sendNotificationSync);
  EXPECT_STREQ(live().main.spk_group_name[1], "Centre");
  dialog.editors[0]->setText("Heights");
  dialog.pageList.setSelectedId(1, juce::sendNotificationSync);
  EXPECT_STREQ(live().main.spk_group_name[14], "Heights");
  EXPECT_EQ(dialog.editors[1]->getText(), "Centre");

  // The callback receives the window that the delegate opens below, a different object from the
  // outer dialog, which is still alive. The name is typed with no toggle or page change after it,
  // so only OK can commit it.
  ui->expectAlert("Edit Loudspeaker Groups", "", "OK", [](juce::Component* content) {
    auto* dialog = dynamic_cast<EditGroupsDialog*>(content);
    ASSERT_NE(dialog, nullptr);
    dialog->editors[2]->setText("Wides");
  });
  delegate.editLoudspeakerGroups();
  EXPECT_STREQ(live().main.spk_group_name[2], "Wides");
  EXPECT_STREQ(working().spk_group_name[2], "Wides");
}

TEST_F(GroupDialogs, CancelBringsBackTheGroupsAsTheyWere) {
  const auto before = std::make_unique<MainSettings>(live().main);
  for (const int kind : {0, 1}) {
    ui->expectAlert(kind == 0 ? "Edit Loudspeaker Groups" : "Edit Mic Positions Groups", "", "Cancel",
                    [&](juce::Component* content) {
                      auto* dialog = dynamic_cast<EditGroupsDialog*>(content);
                      ASSERT_NE(dialog, nullptr);
                      dialog->editors[0]->setText("Changed");
                      dialog->toggles[0]->setToggleState(true, juce::sendNotificationSync);
                      dialog->pageList.setSelectedId(2, juce::sendNotificationSync);
                      // After the page switch row 4 is group 19, so Cancel has edits on both pages
                      // to undo.
                      dialog->toggles[4]->setToggleState(true, juce::sendNotificationSync);
                      // Without this check the comparisons after the window closes would also pass
                      // if the edits had never reached the live record.
                      EXPECT_NE(std::memcmp(&live().main, before.get(), sizeof(MainSettings)), 0)
                          << "the edits were applied";
                    });
    EditGroupsDialog::runWindow(delegate, kind);
    EXPECT_EQ(std::memcmp(&live().main, before.get(), sizeof(MainSettings)), 0) << kind;
    EXPECT_EQ(std::memcmp(&working(), before.get(), sizeof(MainSettings)), 0) << kind;
  }
}

TEST_F(GroupDialogs, NoCandidatesStoreEmptyGroups) {
  // Only the working copy loses its positions while the live record keeps six, so the empty member
  // list shows that the dialog takes the count from the working copy.
  internals(delegate).workingState.measurement.nchan_mic = 0;
  EditGroupsDialog dialog(delegate, 1);
  EXPECT_EQ(dialog.memberLists[0]->getNumItems(), 0);
  dialog.toggles[0]->setToggleState(true, juce::sendNotificationSync);
  for (int g = 0; g < 14; ++g) EXPECT_EQ(live().main.mic_group[g], 0u) << g;
  // Group 15 is on the second page and keeps its 3 << 4 = 0x30.
  EXPECT_NE(live().main.mic_group[14], 0u);
}

// A group ticked with a blank name would be missing from the selections'
// lists, and their next edit would drop it from every selection. OK refuses
// it, and the window comes back on that group's page with the rows as they
// were edited; the user names the group or cancels. Worked with the mouse
// and the keyboard.
TEST_F(GroupDialogs, AnActiveGroupWithoutANameIsRefusedAndTheWindowComesBack) {
  constexpr int kGroup = 16, kRow = 2;  // "Group 17": the second page's third row
  const juce::String firstPage = ui::textFromBytes("Show 1 \xe2\x80\x93 14");
  const juce::String secondPage = ui::textFromBytes("Show 15 \xe2\x80\x93 28");
  const struct {
    int kind;
    const char* typed;
    const char* secondAnswer;  // when the window comes back
  } rows[] = {{0, "", "Cancel"}, {1, "   ", "Cancel"}, {0, " ", "OK"}, {1, "", "OK"}};
  testsupport::UserInput input;
  for (const auto& row : rows) {
    SCOPED_TRACE(juce::String(row.kind) + " \"" + row.typed + "\", then " + row.secondAnswer);
    MainSettings& main = live().main;
    main.spk_group_on[kGroup] = main.mic_group_on[kGroup] = 1;
    main.gui_preset_on[0] = 1;
    // Selection 1 refers to group 17 of both kinds, so the end of the loop can tell whether an
    // edit of the selections dropped it.
    main.gui_preset_spk_groups[0] = uint64_t{1} << kGroup;
    main.gui_preset_mic_group[0] = kGroup;
    working() = main;
    // Taken anew in each pass, because the rows answered with OK leave their new name in the live
    // record.
    const auto before = std::make_unique<MainSettings>(main);
    const juce::String title = row.kind == 0 ? "Edit Loudspeaker Groups" : "Edit Mic Positions Groups";

    // Three windows are scripted in the order they must appear: the editor, the refusal, and the
    // editor again.
    ui->expectAlert(title, "", "OK", [&](juce::Component* content) {
      auto& dialog = dynamic_cast<EditGroupsDialog&>(*content);
      testsupport::DialogOnScreen shown(dialog);
      ASSERT_TRUE(input.chooseComboItem(dialog.pageList, secondPage));
      juce::TextEditor& name = *dialog.editors[kRow];
      ASSERT_TRUE(input.clickToFocus(name));
      // Select all and delete, which leaves the field empty; the rows with an empty text need no
      // typing after this.
      input.press(name, juce::KeyPress('a', juce::ModifierKeys::commandModifier, 0));
      input.press(name, juce::KeyPress(juce::KeyPress::backspaceKey));
      if (juce::String(row.typed).isNotEmpty()) {
        ASSERT_TRUE(input.typeInto(name, row.typed));
      }
      // OK is pressed with the first page showing, so finding the second page on return proves
      // that the window turned to the refused group by itself.
      ASSERT_TRUE(input.chooseComboItem(dialog.pageList, firstPage));
    });
    ui->expectAlert("ERROR!", "Group 17 is ticked but has no name. Give it a name or untick it.", "OK");
    ui->expectAlert(title, "", row.secondAnswer, [&](juce::Component* content) {
      auto& dialog = dynamic_cast<EditGroupsDialog&>(*content);
      EXPECT_EQ(dialog.pageList.getSelectedId(), 2);
      EXPECT_TRUE(dialog.toggles[kRow]->getToggleState());
      EXPECT_EQ(dialog.editors[kRow]->getText(), row.typed);
      testsupport::DialogOnScreen shown(dialog);
      // The name is now acceptable, yet in the Cancel rows it must vanish again with everything
      // else.
      ASSERT_TRUE(input.typeInto(*dialog.editors[kRow], "Heights"));
    });
    if (row.kind == 0)
      delegate.editLoudspeakerGroups();
    else
      EditGroupsDialog::runWindow(delegate, 1);
    // Nothing left in the script means that the refusal and the second window really came up.
    EXPECT_EQ(ui->pendingExpectations(), 0u);

    // Wrapped in a juce::String so that the text is compared and not two pointers.
    if (juce::String(row.secondAnswer) == "Cancel") {
      EXPECT_EQ(std::memcmp(&live().main, before.get(), sizeof(MainSettings)), 0);
      continue;
    }
    EXPECT_STREQ(row.kind == 0 ? main.spk_group_name[kGroup] : main.mic_group_name[kGroup], "Heights");
    // The selection keeps the group through an edit of the selections.
    EditGroupsDialog2 selections(delegate);
    // Any edit in the row stores it from its lists, so a group absent from the lists would lose
    // its place in the selection here.
    selections.meanToggles[0]->setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(working().gui_preset_spk_groups[0], uint64_t{1} << kGroup);
    EXPECT_EQ(working().gui_preset_mic_group[0], kGroup);
  }
}

// ==== Speaker-microphone selections ====

TEST_F(GroupDialogs, SelectionRowsListActiveGroupsAndTheirPositions) {
  working().spk_group_on[1] = working().spk_group_on[5] = 1;
  working().mic_group_on[0] = working().mic_group_on[3] = 1;
  working().mic_group[3] = 0x28;              // M4, M6
  // 0x26 sets bits 1, 2 and 5. Only groups 2 and 6 are switched on, so bit 2 is the one that the
  // later store drops, giving 0x22.
  working().gui_preset_spk_groups[0] = 0x26;  // groups 2, 3 (inactive) and 6
  working().gui_preset_mic_group[0] = 3;
  working().gui_preset_ref[0] = 5;
  working().gui_preset_mic_group[1] = 3;
  working().gui_preset_ref[1] = 1;  // not in its group
  working().gui_preset_mic_group[2] = -1;
  working().gui_preset_ref[2] = 2;
  EditGroupsDialog2 dialog(delegate);
  EXPECT_EQ(dialog.getWidth(), 900);

  MultiselectComboBox& speakers = *dialog.speakerGroupLists[0];
  ASSERT_EQ(speakers.getNumItems(), 2);
  EXPECT_EQ(speakers.getItem(0).text, "Spk group 2");
  EXPECT_TRUE(speakers.isItemTicked(2) && speakers.isItemTicked(6));
  juce::ComboBox& micGroups = *dialog.micGroupLists[0];
  ASSERT_EQ(micGroups.getNumItems(), 2);
  // The stored group index 3 appears as item id 4, index plus one.
  EXPECT_EQ(micGroups.getSelectedId(), 4);
  juce::ComboBox& references = *dialog.referenceLists[0];
  ASSERT_EQ(references.getNumItems(), 3);
  EXPECT_EQ(references.getItemText(0), "None");
  // Id 1 is taken by None, so a position's id is its index plus two: M4 is 3 + 2 = 5 and M6 is 5 +
  // 2 = 7.
  EXPECT_EQ(references.getItemId(1), 5);
  EXPECT_EQ(references.getItemText(2), "M6");
  EXPECT_EQ(references.getSelectedId(), 7);

  // Constructing the dialog is enough to correct the working copy; no widget has been touched yet.
  EXPECT_EQ(working().gui_preset_ref[1], -1) << "a reference outside its group";
  EXPECT_EQ(dialog.referenceLists[1]->getSelectedId(), 1);
  EXPECT_EQ(dialog.referenceLists[2]->getNumItems(), 1) << "no group: None only";
  EXPECT_EQ(working().gui_preset_ref[2], -1);

  dialog.activeToggles[0]->setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(working().gui_preset_spk_groups[0], 0x22u) << "the inactive group's bit cleared";
  EXPECT_EQ(working().gui_preset_on[0], 1);
  EXPECT_EQ(live().main.gui_preset_on[0], 0) << "nothing applied";
}

TEST_F(GroupDialogs, AChangedMicGroupKeepsTheReferenceOnlyWhenItHoldsIt) {
  working().mic_group_on[0] = working().mic_group_on[1] = working().mic_group_on[2] = 1;
  // The groups hold M1 and M2, then M2 and M3, then M4 and M5. Reference index 1, M2, is thus
  // shared by the first two and missing from the third.
  working().mic_group[0] = 0x3;
  working().mic_group[1] = 0x6;
  working().mic_group[2] = 0x18;
  working().gui_preset_mic_group[0] = 0;
  working().gui_preset_ref[0] = 1;
  EditGroupsDialog2 dialog(delegate);
  dialog.micGroupLists[0]->setSelectedId(2, juce::sendNotificationSync);
  EXPECT_EQ(working().gui_preset_mic_group[0], 1);
  EXPECT_EQ(working().gui_preset_ref[0], 1) << "M2 is in group 2";
  dialog.micGroupLists[0]->setSelectedId(3, juce::sendNotificationSync);
  EXPECT_EQ(working().gui_preset_ref[0], -1);
  EXPECT_EQ(dialog.referenceLists[0]->getSelectedId(), 1);
}

TEST_F(GroupDialogs, WithoutPositionsEveryReferenceIsNone) {
  internals(delegate).workingState.measurement.nchan_mic = 0;
  // The values 0, 1 and 2 would name existing positions if there were six, so the reset must come
  // from the missing positions.
  for (int i = 0; i < PROJECT_SELECTIONS; ++i) working().gui_preset_ref[i] = i % 3;
  EditGroupsDialog2 dialog(delegate);
  for (int i = 0; i < PROJECT_SELECTIONS; ++i) {
    EXPECT_EQ(working().gui_preset_ref[i], -1) << i;
    EXPECT_EQ(dialog.referenceLists[static_cast<size_t>(i)]->getNumItems(), 1) << i;
  }
}

TEST_F(GroupDialogs, SelectionsOkKeepsATypedNameAndCancelMakesWorkingLive) {
  // Index 4 is M5. Opening resets it to -1 in the working copy only, so finding 4 again after
  // Cancel proves that the live record was copied back.
  live().main.gui_preset_ref[3] = 4;  // outside its group: reset on opening
  internals(delegate).workingState.main = live().main;
  ui->expectAlert("Edit Spk-Mic Selections", "", "Cancel", [](juce::Component* content) {
    auto* dialog = dynamic_cast<EditGroupsDialog2*>(content);
    ASSERT_NE(dialog, nullptr);
    dialog->nameEditors[0]->setText("Typed");
    dialog->activeToggles[0]->setToggleState(true, juce::sendNotificationSync);
  });
  delegate.editSpkMicSelections();
  EXPECT_EQ(std::memcmp(&working(), &live().main, sizeof(MainSettings)), 0);
  EXPECT_EQ(working().gui_preset_ref[3], 4);

  ui->expectAlert("Edit Spk-Mic Selections", "", "OK", [](juce::Component* content) {
    auto* dialog = dynamic_cast<EditGroupsDialog2*>(content);
    ASSERT_NE(dialog, nullptr);
    // Twenty letters and a three-byte character make 23 bytes, which are kept whole; the
    // exclamation mark, byte 24, is cut.
    dialog->nameEditors[6]->setText(ui::textFromBytes(std::string(20, 'b') + "\xe2\x82\xac!"));
  });
  delegate.editSpkMicSelections();
  EXPECT_STREQ(working().gui_preset_name[6], (std::string(20, 'b') + "\xe2\x82\xac").c_str());
  EXPECT_EQ(live().main.gui_preset_name[6][0], '\0') << "applied by the page, not the dialog";
}

}  // namespace
