// The windows of the group, selection and preset-name editors: what each
// leaves in the working copy when it closes with OK, Cancel or Escape.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "AuralizationDialog.h"
#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "EditGroupsDialog.h"
#include "EditGroupsDialog2.h"
#include "testsupport/gui.h"
#include "ui/text.h"

namespace {

const juce::KeyPress escape(juce::KeyPress::escapeKey);

// Starts each test from a small live project and a working copy equal to it, so a byte comparison
// shows whether a window has changed, kept or thrown away anything. The entries sit in different
// rows of the three name lists (0, 2 and 9), which lets a test tell which list a window has
// loaded.
class EditingWindows : public testing::Test {
 protected:
  // One test also calls this by hand between rounds. It renews the live project and the working
  // copy, but neither the delegate nor the scripted windows.
  void SetUp() override {
    resetProgramState();
    ProjectState& live = programState().live;
    live.measurement.nchan_spk = 4;
    live.measurement.nchan_mic = 3;
    for (int i = 0; i < 4; ++i) std::snprintf(live.measurement.names_spk[i], PROJECT_NAME_SIZE, "S%d", i + 1);
    for (int i = 0; i < 3; ++i) std::snprintf(live.measurement.names_mic[i], PROJECT_NAME_SIZE, "M%d", i + 1);
    live.main.mic_group_on[0] = 1;
    live.main.mic_group[0] = 0x4;  // the selections' group: position 3
    std::strcpy(live.main.preset_name[0], "Living room");
    live.main.preset_on[0] = 1;
    std::strcpy(live.noise.auralization_name[2], "Studio");
    live.noise.auralization_on[2] = 1;
    std::strcpy(live.main.spk_auto_link_name[9], "Fronts");
    // Copied last, after the live fields are filled; taken earlier, the two copies would differ
    // before a test has done anything.
    internals(delegate).workingState = live;
  }
  void TearDown() override { resetProgramState(); }

  // The working copy's blocks compared with the live ones.
  bool mainAsLive() const {
    return std::memcmp(&delegate.working().main, &programState().live.main, sizeof(MainSettings)) == 0;
  }
  bool noiseAsLive() const {
    return std::memcmp(&delegate.working().noise, &programState().live.noise, sizeof(NoiseSettings)) == 0;
  }

  testsupport::ScriptedUiForTest ui;
  CALDelegate delegate;
};

// The edits are written to the working copy before the window opens. Cancel and Escape therefore
// have to bring back the main block as the live project has it, and not only undo what was done
// inside the window.
TEST_F(EditingWindows, GroupWindowsCancelBringBackTheLiveMainSettings) {
  ui->expectAlert("Edit Loudspeaker Groups", "", "OK", [](juce::Component* content) {
    auto* dialog = dynamic_cast<EditGroupsDialog*>(content);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getKind(), 0);
  });
  internals(delegate).workingState.main.spk_group[3] = 0x5;
  delegate.editLoudspeakerGroups();
  EXPECT_EQ(internals(delegate).workingState.main.spk_group[3], 0x5u) << "OK keeps the edits";

  for (const bool byKey : {false, true}) {
    internals(delegate).workingState.main.gui_preset_spk_groups[2] = 0x3;
    // A loudspeaker group is changed as well, though this window edits the selections: the check
    // covers the whole main block, not just the fields the window shows.
    internals(delegate).workingState.main.spk_group[3] = 0x5;
    if (byKey)
      ui->expectAlertKey("Edit Spk-Mic Selections", "", escape);
    else
      ui->expectAlert("Edit Spk-Mic Selections", "", "Cancel", [](juce::Component* content) {
        EXPECT_NE(dynamic_cast<EditGroupsDialog2*>(content), nullptr);
      });
    delegate.editSpkMicSelections();
    EXPECT_TRUE(mainAsLive()) << "by key " << byKey;

    // Changed again because the window before has just restored the block; without this the next
    // check would pass even if Cancel did nothing.
    internals(delegate).workingState.main.spk_group[3] = 0x5;
    if (byKey)
      ui->expectAlertKey("Edit Loudspeaker Groups", "", escape);
    else
      ui->expectAlert("Edit Loudspeaker Groups", "", "Cancel");
    delegate.editLoudspeakerGroups();
    EXPECT_TRUE(mainAsLive()) << "by key " << byKey;
  }
}

TEST_F(EditingWindows, SelectionWindowOkKeepsTheWorkingSelections) {
  ui->expectAlert("Edit Spk-Mic Selections", "", "OK");
  internals(delegate).workingState.main.gui_preset_ref[5] = 2;
  delegate.editSpkMicSelections();
  EXPECT_EQ(internals(delegate).workingState.main.gui_preset_ref[5], 2);
}

// The rows show the list of the mode; OK stores them into that list alone.
TEST_F(EditingWindows, PresetNamesOkStoresTheRowsOfTheModesList) {
  const struct {
    CALDelegate::PresetList mode;
    const char* loadedName;  // row 0, 2 or 9 as set up
    int loadedRow;
  } rows[] = {
      {auralizationPresets, "Studio", 2}, {channelLinkSets, "Fronts", 9}, {mixerPresets, "Living room", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.mode);
    // Puts back the fixture's project, since the round before has stored its entries in the
    // working and the live copy.
    SetUp();
    const auto before = std::make_unique<MainSettings>(internals(delegate).workingState.main);
    ui->expectAlert("Edit Presets", "", "OK", [&](juce::Component* content) {
      auto* dialog = dynamic_cast<AuralizationDialog*>(content);
      ASSERT_NE(dialog, nullptr);
      EXPECT_EQ(dialog->getMode(), row.mode);
      EXPECT_EQ(dialog->rowEditors[row.loadedRow]->getText(), row.loadedName);
      for (int i = 0; i < PROJECT_PRESETS; ++i) {
        // Rows 0, 3, 6 and 9 end up on. Row 0 is among them, so the rule that turns the first
        // auralization preset back on when the list is all off plays no part here. No notification
        // is sent, so OK has to read the state of the buttons themselves.
        dialog->rowToggles[i]->setToggleState(i % 3 == 0, juce::dontSendNotification);
        dialog->rowEditors[i]->setText("Entry " + juce::String(i + 1));
      }
    });
    delegate.editPresets(row.mode);
    ProjectState& w = internals(delegate).workingState;
    // The link sets keep their switch in spk_auto_link_show, unlike the two lists whose flag ends
    // in _on.
    const int32_t* on = row.mode == auralizationPresets ? w.noise.auralization_on
                        : row.mode == channelLinkSets   ? w.main.spk_auto_link_show
                                                        : w.main.preset_on;
    const auto* names = row.mode == auralizationPresets ? w.noise.auralization_name
                        : row.mode == channelLinkSets   ? w.main.spk_auto_link_name
                                                        : w.main.preset_name;
    for (int i = 0; i < PROJECT_PRESETS; ++i) {
      EXPECT_EQ(on[i], i % 3 == 0 ? 1 : 0) << i;
      EXPECT_STREQ(names[i], ("Entry " + std::to_string(i + 1)).c_str());
    }
    // Modes 1 and 2 apply the main settings; mode 0 leaves them alone.
    EXPECT_TRUE(mainAsLive());
    // Compares two truth values, so it fails in both directions: mode 0 must leave the main block
    // byte for byte as before, and modes 1 and 2 must have changed it.
    EXPECT_EQ(row.mode == auralizationPresets, std::memcmp(&w.main, before.get(), sizeof(MainSettings)) == 0);
    EXPECT_TRUE(row.mode == auralizationPresets || noiseAsLive());
  }
}

// A stored name holds at most 23 bytes, and a UTF-8 character that would cross that limit is
// dropped whole. After 22 letters a two-byte character would take bytes 23 and 24, so 22 bytes
// stay; after 21 letters it ends exactly at byte 23 and is kept, and the z behind it is lost.
TEST_F(EditingWindows, PresetNamesAreCutToTwentyThreeBytesBetweenCharacters) {
  const std::string a22(22, 'a');
  const struct {
    std::string typed, stored;
    const char* label;
  } rows[] = {
      {std::string(30, 'x'), std::string(23, 'x'), "ASCII"},
      {a22 + "b", a22 + "b", "23 bytes stay"},
      {a22 + "\xc3\xa9", a22, "2-byte character across the limit"},
      {std::string(21, 'a') + "\xc3\xa9z", std::string(21, 'a') + "\xc3\xa9",
       "2-byte character up to the limit"},
      {std::string(21, 'a') + "\xe2\x82\xac", std::string(21, 'a'), "3-byte character across the limit"},
      {std::string(20, 'a') + "\xf0\x9f\x8e\xb5", std::string(20, 'a'), "4-byte character across the limit"},
      {std::string(19, 'a') + "\xf0\x9f\x8e\xb5z", std::string(19, 'a') + "\xf0\x9f\x8e\xb5",
       "4-byte character fits"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label);
    // Fills the slot without a terminator, so that bytes left over from the old name show up in
    // the check of the tail.
    std::memset(internals(delegate).workingState.main.preset_name[4], 'q', PROJECT_NAME_SIZE);
    ui->expectAlert("Edit Presets", "", "OK", [&](juce::Component* content) {
      dynamic_cast<AuralizationDialog*>(content)->rowEditors[4]->setText(ui::textFromBytes(row.typed));
    });
    delegate.editPresets(mixerPresets);
    const char* slot = internals(delegate).workingState.main.preset_name[4];
    EXPECT_EQ(std::string(slot), row.stored);
    for (size_t i = row.stored.size(); i < PROJECT_NAME_SIZE; ++i) EXPECT_EQ(slot[i], '\0') << i;
  }
}

TEST_F(EditingWindows, PresetNamesShowTenRowsOfTheModesList) {
  for (int mode = -1; mode <= 3; ++mode) {
    SCOPED_TRACE(mode);
    AuralizationDialog dialog(delegate, static_cast<PresetList>(mode));
    const bool rows = mode >= 0 && mode <= 2;
    EXPECT_EQ(dialog.getWidth(), 350);
    // Row 9 starts at 24 + 32 * 9 = 312 and is 24 high, which leaves another 24 below it in a
    // height of 360.
    EXPECT_EQ(dialog.getHeight(), rows ? 360 : 40);
    for (int i = 0; i < AuralizationDialog::rowSlots; ++i) {
      juce::ToggleButton& toggle = *dialog.rowToggles[i];
      juce::TextEditor& editor = *dialog.rowEditors[i];
      EXPECT_EQ(toggle.isVisible(), rows && i < PROJECT_PRESETS) << i;
      EXPECT_EQ(editor.isVisible(), toggle.isVisible()) << i;
      EXPECT_EQ(toggle.getName(), i % 10 == 0 ? "Group 1" : "group active button");
      EXPECT_EQ(toggle.getButtonText(), "Name");
      EXPECT_EQ(toggle.getBounds(), juce::Rectangle<int>(48, 24 + 32 * i, 64, 24));
      EXPECT_EQ(editor.getBounds(), juce::Rectangle<int>(120, 24 + 32 * i, 200, 24));
      EXPECT_FALSE(editor.isMultiLine());
    }
  }
  AuralizationDialog mixer(delegate, mixerPresets);
  EXPECT_TRUE(mixer.rowToggles[0]->getToggleState());
  EXPECT_EQ(mixer.rowEditors[0]->getText(), "Living room");
  EXPECT_FALSE(mixer.rowToggles[1]->getToggleState());
}

// The mixer presets and link sets may all be off (the auralization presets'
// setter keeps one on).
TEST_F(EditingWindows, PresetNamesMayLeaveEveryMixerPresetOff) {
  ui->expectAlert("Edit Presets", "", "OK", [](juce::Component* content) {
    auto* dialog = dynamic_cast<AuralizationDialog*>(content);
    for (int i = 0; i < PROJECT_PRESETS; ++i)
      dialog->rowToggles[i]->setToggleState(false, juce::dontSendNotification);
  });
  delegate.editPresets(mixerPresets);
  // The fixture has row 0 on in the live project, so a zero there shows that OK has carried the
  // change through to it.
  for (int i = 0; i < PROJECT_PRESETS; ++i) EXPECT_EQ(programState().live.main.preset_on[i], 0) << i;
}

TEST_F(EditingWindows, PresetNamesCancelAndOtherModesWriteNothing) {
  const auto before = std::make_unique<ProjectState>(internals(delegate).workingState);
  const auto liveBefore = std::make_unique<ProjectState>(programState().live);
  auto typeEverywhere = [](juce::Component* content) {
    auto* dialog = dynamic_cast<AuralizationDialog*>(content);
    for (int i = 0; i < PROJECT_PRESETS; ++i) {
      // Sends the notification, so the buttons' listeners run as on a click; even then nothing may
      // be written before OK.
      dialog->rowToggles[i]->setToggleState(true, juce::sendNotificationSync);
      dialog->rowEditors[i]->setText("typed");
    }
  };
  for (const auto list : {auralizationPresets, channelLinkSets, mixerPresets}) {
    ui->expectAlert("Edit Presets", "", "Cancel", typeEverywhere);
    delegate.editPresets(list);
    ui->expectAlertKey("Edit Presets", "", escape);
    delegate.editPresets(list);
  }
  ui->expectAlert("Edit Presets", "", "OK", typeEverywhere);
  delegate.editPresets(static_cast<CALDelegate::PresetList>(3));
  // One comparison at the end covers seven windows: Cancel and Escape for the three lists, and OK
  // for mode 3, which has no list to store the rows in.
  EXPECT_EQ(std::memcmp(&internals(delegate).workingState, before.get(), sizeof(ProjectState)), 0);
  EXPECT_EQ(std::memcmp(&programState().live, liveBefore.get(), sizeof(ProjectState)), 0);
}

TEST_F(EditingWindows, AuralizationPresetsAllOffTurnTheFirstBackOn) {
  ui->expectAlert("Edit Presets", "", "OK", [](juce::Component* content) {
    auto* dialog = dynamic_cast<AuralizationDialog*>(content);
    for (int i = 0; i < PROJECT_PRESETS; ++i)
      dialog->rowToggles[i]->setToggleState(false, juce::dontSendNotification);
  });
  delegate.editPresets(auralizationPresets);
  const NoiseSettings& live = programState().live.noise;
  // The fixture has row 2 on; after the rows are switched off, row 0 is on instead and is also the
  // selected one.
  for (int i = 0; i < PROJECT_PRESETS; ++i) EXPECT_EQ(live.auralization_on[i], i == 0 ? 1 : 0) << i;
  EXPECT_EQ(live.auralization_select, 0);
  // The working copy must hold the corrected list as well, not the all-off one that was entered.
  EXPECT_TRUE(noiseAsLive());
}

}  // namespace
