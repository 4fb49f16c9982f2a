// The equaliser cell editor: which controls a cell's type enables, the
// state without a cell (also for selections beyond the cells in use), the
// slider edits, the cell menu item by item and what each choice does, and a
// cell made through the menu and tuned by a drag on the simulated box.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CALDelegateInternals.h"
#include "EQPanel.h"
#include "eq_types.h"
#include "menu_entries.h"
#include "mixer_panel_rig.h"
#include "voq_calibration_access.h"

namespace {

using mixertest::dragSlider;
using Strings = std::vector<std::string>;
using Types = std::vector<int>;

// The button text when no cell is current. The tests compare the whole string, so a change of
// wording in the panel has to be made here too.
const juce::String noCell = "No equalizer selected";

// The settings exist twice, as the live state and as the delegate's working copy. The helpers
// below write straight into both, so a test starts with the two in agreement, and differences seen
// afterwards come from the panel or the delegate.
class EqPanelTest : public MixerPanelRig {
 protected:
  // FL, FR, FC, SL and SUB with ten Off cells each, FL current.
  void build() {
    takeProject();
    useLoudspeakers({"FL", "FR", "FC", "SL", "SUB"});
    panel = std::make_unique<EQPanel>(*delegate);
    panel->setSize(560, 112);
    // Registered only after the panel is made, because the callback dereferences it.
    refreshOnMixerChanges([this] { panel->refreshFromDelegate(); });
    panel->refreshFromDelegate();
  }

  // A cell in both copies, optionally in a link group.
  void put(int speaker, int k, EqCell cell, int group = 0) {
    // This writes the arrays only: the panel shows nothing new until select() refreshes it. The
    // default group 0 also clears any link the cell had, which the reset in the menu test relies
    // on.
    for (DspParams* dsp : {&live().dsp, &working()}) {
      dsp->eq_cells[speaker][k] = cell;
      dsp->eq_grps[speaker][k] = group;
    }
  }

  // Sets the selection behind the panel's back, without its loudspeaker list or its menu, so a
  // test can also set pairs the panel would not offer. Indices count from 0, and -1 stands for
  // none.
  void select(int speaker, int k) {
    for (MainSettings* main : {&live().main, &internals(*delegate).workingState.main}) {
      main->spk_select = speaker;
      main->eq_select = k;
    }
    panel->refreshFromDelegate();
  }

  // Chooses the id in the cell menu, keeping the menu it was offered.
  void choose(int id) {
    // Stands in for the user's pick: the id is handed back as the menu's result, whether or not
    // the menu offers it or shows it disabled. It is captured by value because the function stays
    // installed after choose() has returned.
    panel->showMenu = [this, id](const juce::PopupMenu& menu) {
      offered = menutest::entries(menu);
      return id;
    };
    // triggerClick() only posts a message, so the menu code has not run when it returns. The short
    // run of the message loop on the next line delivers the click; without it the checks after
    // choose() would see the old state.
    panel->getEqButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
  }

  Strings subMenu(const juce::PopupMenu& menu, const char* text) {
    const juce::PopupMenu* sub = menutest::subMenu(menu, text);
    // A missing submenu gives the entry "(none)", so a comparison fails with a readable list
    // instead of dereferencing null, and it stays distinct from a submenu that is there but empty.
    return sub != nullptr ? menutest::entries(*sub) : Strings{"(none)"};
  }

  std::unique_ptr<EQPanel> panel;
  Strings offered;
};

// The 26 types of the expert list at offset + code, the two-section ones
// disabled unless allowed; written out from the list.
Strings typeEntries(int offset, bool twoSections) {
  // The order is that of the menu, not of the codes, and it counts because the tests compare whole
  // lists.
  const std::pair<int, const char*> types[] = {{5, "Bell"},
                                               {8, "Low Shelving (6dB/oct)"},
                                               {3, "Low Shelving (12dB/oct)"},
                                               {9, "Low Shelving (18dB/oct)"},
                                               {11, "Low Shelving (24dB/oct)"},
                                               {13, "High Shelving (6dB/oct)"},
                                               {4, "High Shelving (12dB/oct)"},
                                               {14, "High Shelving (18dB/oct)"},
                                               {16, "High Shelving (24dB/oct)"},
                                               {7, "All Pass 1 (invert high)"},
                                               {6, "All Pass 2 (invert band)"},
                                               {18, "Low Pass (6dB/oct)"},
                                               {1, "Low Pass (12dB/oct)"},
                                               {19, "Low Pass Lw-R (12dB/oct)"},
                                               {20, "Low Pass (18dB/oct)"},
                                               {22, "Low Pass (24dB/oct)"},
                                               {24, "Low Pass Lw-R (24dB/oct)"},
                                               {26, "High Pass (6dB/oct)"},
                                               {2, "High Pass (12dB/oct)"},
                                               {27, "High Pass Lw-R (12dB/oct)"},
                                               {28, "High Pass (18dB/oct)"},
                                               {30, "High Pass (24dB/oct)"},
                                               {32, "High Pass Lw-R (24dB/oct)"},
                                               {34, "High Pass with Q (12dB/oct)"},
                                               {35, "Low Shelving with Q (12dB/oct)"},
                                               {36, "High Shelving with Q (12dB/oct)"}};
  // Each of these fills two cells, as the 9 with its second section 10 does in the menu tests, so
  // they can only be offered while two cells are free.
  const std::vector<int> twoSectionTypes = {9, 11, 14, 16, 20, 22, 24, 28, 30, 32};
  Strings entries;
  for (const auto& [code, name] : types) {
    const bool twoSection =
        std::find(twoSectionTypes.begin(), twoSectionTypes.end(), code) != twoSectionTypes.end();
    // An entry reads id, colon, name, with a closing minus when disabled. With offset 7000 and no
    // room for two sections, code 9 gives "7009:Low Shelving (18dB/oct)-", while code 5 gives
    // "7005:Bell" either way.
    entries.push_back(std::to_string(offset + code) + ":" + name + (twoSection && !twoSections ? "-" : ""));
  }
  return entries;
}

TEST_F(EqPanelTest, CellTypesEnableTheirControls) {
  build();
  // The frequency is open for each type listed, while gain and Q depend on the type. The disable
  // switch is closed for the low and high passes, also for 34, which has a Q. Type 10 is a second
  // section that the type menu never offers, yet it can be the current cell.
  const struct {
    int type;
    bool frequency, gain, q, disable;
  } rows[] = {
      {1, true, false, false, false},  {2, true, false, false, false}, {3, true, true, false, true},
      {4, true, true, false, true},    {5, true, true, true, true},    {6, true, false, true, true},
      {7, true, false, false, true},   {8, true, true, false, true},   {9, true, true, false, true},
      {10, true, true, false, true},   {17, true, true, false, true},  {18, true, false, false, false},
      {33, true, false, false, false}, {34, true, false, true, false}, {35, true, true, true, true},
      {36, true, true, true, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.type);
    // The same cell is rewritten for each row with equal values, so only the type can account for
    // a difference in the controls.
    put(0, 2, {row.type, 1000.0f, -3.0f, 2.0f});
    select(0, 2);
    EXPECT_EQ(panel->getFrequencySlider().isEnabled(), row.frequency);
    EXPECT_EQ(panel->getFrequencyLabel().isEnabled(), row.frequency);
    EXPECT_EQ(panel->getGainSlider().isEnabled(), row.gain);
    EXPECT_EQ(panel->getGainLabel().isEnabled(), row.gain);
    EXPECT_EQ(panel->getQSlider().isEnabled(), row.q);
    EXPECT_EQ(panel->getQLabel().isEnabled(), row.q);
    EXPECT_EQ(panel->getDisableToggle().isEnabled(), row.disable);
    // These two do not depend on the cell's type, so they are not in the table.
    EXPECT_TRUE(panel->getApplyToggle().isEnabled());
    EXPECT_TRUE(panel->getSpeakerCombo().isEnabled());
  }
}

TEST_F(EqPanelTest, WithoutACurrentCellItShowsDefaultsAndDeselectsOnlyTheWorkingCopy) {
  connectWithProject({3, 1});
  build();
  // A bell beyond the ten cells in use and one on a loudspeaker beyond the
  // five: a project file may select them, they read as no selection.
  put(0, 12, {5, 500.0f, 4.0f, 3.0f});
  put(6, 0, {5, 500.0f, 4.0f, 3.0f});
  // In order: no cell, no loudspeaker, the hidden bell in cell 12, the first index past the ten in
  // use (0 to 9), the bell on the loudspeaker outside the layout, and a valid position whose cell
  // is Off.
  const struct { int speaker, cell; } selections[] = {{0, -1}, {-1, 0}, {0, 12}, {0, 10}, {6, 0}, {1, 3}};
  for (const auto& s : selections) {
    SCOPED_TRACE(testing::Message() << s.speaker << ", " << s.cell);
    // Both logs are emptied before each selection, so the checks that they are still empty speak
    // for this one alone.
    box.clearLogs();
    changes.types.clear();
    select(s.speaker, s.cell);
    EXPECT_EQ(panel->getEqButton().getButtonText(), noCell);
    // The defaults differ from the 500 Hz, 4 dB and Q 3 of the two hidden bells, so these values
    // also show that neither bell was read.
    EXPECT_DOUBLE_EQ(panel->getFrequencySlider().getValue(), 2000.0);
    EXPECT_DOUBLE_EQ(panel->getGainSlider().getValue(), 0.0);
    EXPECT_DOUBLE_EQ(panel->getQSlider().getValue(), 2.0);
    // The refresh drops the selection in the working copy, while the live state keeps the number
    // it was given. Merely showing the panel must not change the project.
    EXPECT_EQ(internals(*delegate).workingState.main.eq_select, -1);
    EXPECT_EQ(live().main.eq_select, s.cell) << "not applied";
    EXPECT_FALSE(panel->getFrequencySlider().isEnabled());
    EXPECT_FALSE(panel->getDisableToggle().isEnabled());
    EXPECT_TRUE(changes.types.empty());
    EXPECT_TRUE(box.writeLog().empty());
  }
  // The loudspeaker list: the included ones, the current selected.
  live().main.spk_include = internals(*delegate).workingState.main.spk_include = 0b10111;
  // The mask 0b10111 has bits 0, 1, 2 and 4 set, so SL (bit 3) is left out and four names remain.
  // Ids are the loudspeaker index plus one: SUB, index 4, is the fourth item but has id 5.
  select(4, -1);
  juce::ComboBox& speakers = panel->getSpeakerCombo();
  ASSERT_EQ(speakers.getNumItems(), 4);
  EXPECT_EQ(speakers.getItemText(3), "SUB");
  EXPECT_EQ(speakers.getItemId(3), 5);
  EXPECT_EQ(speakers.getSelectedId(), 5);
}

TEST_F(EqPanelTest, SliderStepsApplyAndTheReleaseAnnounces) {
  connectWithProject({3, 1});
  build();
  put(1, 0, {5, 22000.0f, 0.0f, 2.0f});
  select(1, 0);
  EXPECT_EQ(panel->getEqButton().getButtonText(), "Bell FR");
  EXPECT_DOUBLE_EQ(panel->getFrequencySlider().getValue(), 20000.0) << "held to the slider";

  std::vector<float> gainsOnTheBox;
  Types announcedBeforeRelease;
  // The callback runs once for each of the three positions, before the release. It reads the cell
  // back from the box, and it overwrites the list of announcements each time, so what remains is
  // the state at the last step.
  dragSlider(panel->getGainSlider(), {0.0, -2.0, -4.0}, [&] {
    voq_eq_cell onBox{};
    ASSERT_EQ(voq_get_eq_cell(state().deviceHandle, &onBox, 1, 0), VOQ_OK);
    gainsOnTheBox.push_back(onBox.gain_dB);
    announcedBeforeRelease = changes.types;
  });
  EXPECT_TRUE(announcedBeforeRelease.empty()) << "steps announce nothing";
  ASSERT_EQ(gainsOnTheBox.size(), 3u);
  EXPECT_NEAR(gainsOnTheBox[1], -2.0f, 0.05f) << "each step reaches the box";
  EXPECT_EQ(changes.types, Types{CALDelegate::eqCellChanged});
  EXPECT_FLOAT_EQ(live().dsp.eq_cells[1][0].gain, -4.0f);
  EXPECT_FLOAT_EQ(live().dsp.eq_cells[1][0].freq, 22000.0f) << "the gain keeps the stored frequency";

  changes.types.clear();
  dragSlider(panel->getFrequencySlider(), {20000.0, 1000.4});
  // The frequency is stored in whole Hz: a slider at 1000.4 stores 1000. The expected value is
  // worked out from where the slider ended, not from the number asked for.
  EXPECT_FLOAT_EQ(live().dsp.eq_cells[1][0].freq,
                  std::round(static_cast<float>(panel->getFrequencySlider().getValue())));
  EXPECT_EQ(changes.types, Types{CALDelegate::eqCellChanged});

  // A typed value is a whole gesture for the slider: applied and announced.
  changes.types.clear();
  mixertest::typeInto(panel->getQSlider(), "4.5");
  EXPECT_FLOAT_EQ(live().dsp.eq_cells[1][0].qfct, 4.5f);
  EXPECT_EQ(changes.types, Types{CALDelegate::eqCellChanged});
}

TEST_F(EqPanelTest, SwitchesAndTheLoudspeakerList) {
  build();
  put(0, 0, {5, 1000.0f, -3.0f, 2.0f});
  select(0, 0);
  // Notifications are sent synchronously here, so the handler has already run when the next line
  // checks its effect.
  panel->getDisableToggle().setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(live().main.eq_edit, 1);
  panel->getApplyToggle().setToggleState(false, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.apply_eq, 0);
  panel->getOnGainSlider().setValue(-2.5, juce::sendNotificationSync);
  EXPECT_FLOAT_EQ(live().dsp.apply_eq_gain, -2.5f);

  // Id 3 is loudspeaker index 2, FC. Changing the loudspeaker also drops the current cell and ends
  // the disabling switched on above, since both belonged to the cell just left.
  panel->getSpeakerCombo().setSelectedId(3, juce::sendNotificationSync);
  EXPECT_EQ(live().main.spk_select, 2);
  EXPECT_EQ(live().main.eq_select, -1);
  EXPECT_EQ(live().main.eq_edit, 0);
  EXPECT_EQ(panel->getEqButton().getButtonText(), noCell);
}

TEST_F(EqPanelTest, CellMenuItemByItem) {
  build();
  // FL: a 18 dB shelf with its second section, a bell linked with FR, a
  // bell at the same frequency, and a bell at 500 Hz; six cells free.
  put(0, 0, {9, 200.0f, 2.0f, 1.0f});
  put(0, 1, {10, 200.0f, 2.0f, 1.0f});
  put(0, 2, {5, 1000.0f, -3.0f, 2.0f}, 1);
  put(1, 5, {5, 1000.0f, -3.0f, 2.0f}, 1);
  put(0, 3, {5, 1000.0f, 1.0f, 4.0f});
  put(0, 4, {5, 500.0f, 0.5f, 1.0f});
  select(0, 2);
  EXPECT_EQ(panel->getEqButton().getButtonText(), "Bell FL FR");

  const juce::PopupMenu menu = panel->buildCellMenu();
  // In these lists a leading ">" marks a submenu, a closing "-" a disabled item and a closing "*"
  // a ticked one. Paste is disabled here because nothing has been copied yet.
  EXPECT_EQ(menutest::entries(menu),
            (Strings{">Select", ">Link", "---", ">New", ">New (Expert)", ">Change EQ Type", "401:Copy",
                     "40:Paste-", "400:Delete", "---", "402:Cancel"}));
  const Strings selectable = subMenu(menu, "Select");
  // Select ids are 1000 plus the cell index, sorted by frequency: 200 Hz (cell 0), 500 Hz (cell
  // 4), then 1000 Hz (cells 2 and 3). Five cells are filled, but the second section in cell 1 gets
  // no entry.
  ASSERT_EQ(selectable.size(), 4u);
  EXPECT_EQ(selectable[0].substr(0, 5), "1000:") << "the shelf at 200 Hz, no second section";
  EXPECT_EQ(selectable[1].substr(0, 5), "1004:");
  EXPECT_EQ(selectable[2], "1002:Bell" + std::string(24, ' ') + "1000Hz -3.0dB Q2.0 - FL FR*");
  EXPECT_EQ(selectable[3].substr(0, 5), "1003:") << "equal frequencies keep cell order";
  // The id tells what a click will do: 300 plus the index unlinks a linked loudspeaker, 200 plus
  // the index links another one.
  EXPECT_EQ(subMenu(menu, "Link"), (Strings{"300:FL*", "301:FR*", "202:FC", "203:SL", "204:SUB", "---",
                                            "350:Unlink All", "351:Link All Channels"}));
  EXPECT_EQ(subMenu(menu, "New"),
            (Strings{"5:Bell", "3:Low Shelving (12dB/oct)", "4:High Shelving (12dB/oct)",
                     "1:Low Pass (12dB/oct)", "2:High Pass (12dB/oct)"}));
  EXPECT_EQ(subMenu(menu, "New (Expert)"), typeEntries(0, true));
  EXPECT_EQ(subMenu(menu, "Change EQ Type"), typeEntries(7000, true));

  // An unlinked cell on a loudspeaker with one free cell, a copied cell.
  for (int k = 5; k < 9; ++k) put(0, k, {3, 100.0f * (k + 1), 1.0f, 1.0f});
  // Cells 0 to 8 of FL are now filled, which leaves only cell 9. The clipboard is set directly,
  // with a count of 2 for a shelf that needs a second section.
  internals(*delegate).eqClipboard = {9, 300.0f, 1.0f, 1.0f};
  internals(*delegate).eqClipboardCount = 2;
  select(0, 3);
  const juce::PopupMenu oneFree = panel->buildCellMenu();
  EXPECT_EQ(subMenu(oneFree, "Link"), (Strings{"300:FL-*", "201:FR", "202:FC", "203:SL", "204:SUB", "---",
                                               "350:Unlink All-", "351:Link All Channels"}));
  EXPECT_EQ(subMenu(oneFree, "New (Expert)"), typeEntries(0, false));
  EXPECT_EQ(subMenu(oneFree, "Change EQ Type"), typeEntries(7000, false));
  EXPECT_EQ(menutest::entries(oneFree)[7], "40:Paste-") << "two sections need two free cells";
  internals(*delegate).eqClipboardCount = 1;
  EXPECT_EQ(menutest::entries(panel->buildCellMenu())[7], "40:Paste");

  // No free cell: the disabled "New" items; linked everywhere: no "Link All".
  put(0, 9, {3, 1000.0f, 1.0f, 1.0f});
  for (int s = 1; s < 5; ++s) put(s, 0, {5, 1000.0f, -3.0f, 2.0f}, 1);
  select(0, 2);
  const juce::PopupMenu full = panel->buildCellMenu();
  // With all ten cells filled, the two "New" submenus give way to plain disabled items with ids of
  // their own. Paste is disabled too, although the copied cell now needs just one place.
  EXPECT_EQ(menutest::entries(full),
            (Strings{">Select", ">Link", "---", "10000:New-", "10001:New (expert)-", ">Change EQ Type",
                     "401:Copy", "40:Paste-", "400:Delete", "---", "402:Cancel"}));
  EXPECT_EQ(subMenu(full, "Link").back(), "351:Link All Channels-");

  // No cell (FC holds the linked bell), then no loudspeaker.
  select(2, -1);
  // Without a current cell there is no Copy item at all, while Link, Change EQ Type and Delete
  // stay as disabled entries. Paste is open because FC has free cells.
  EXPECT_EQ(menutest::entries(panel->buildCellMenu()),
            (Strings{">Select", ">Link-", "---", ">New", ">New (Expert)", ">Change EQ Type-", "40:Paste",
                     "400:Delete-", "---", "402:Cancel"}));
  select(-1, -1);
  const juce::PopupMenu none = panel->buildCellMenu();
  EXPECT_EQ(menutest::entries(none),
            (Strings{"10000:Select-", ">Link-", "---", "10000:New-", "10001:New (expert)-",
                     ">Change EQ Type-", "40:Paste-", "400:Delete-", "---", "402:Cancel"}));
  EXPECT_EQ(subMenu(none, "Link"), (Strings{"200:FL-", "201:FR-", "202:FC-", "203:SL-", "204:SUB-", "---",
                                            "350:Unlink All-", "351:Link All Channels-"}));
}

TEST_F(EqPanelTest, MenuChoicesRunTheirCellOperations) {
  build();
  // Each choice changes cells, links or the selection, so each case starts again from this layout.
  // FL's cells 0 and 1 are free, which is why a new bell lands in cell 0.
  const auto reset = [this] {
    // Clears every cell the arrays hold, not just the ten in use, and through put()'s default
    // group the links as well.
    for (int s = 0; s < 5; ++s)
      for (int k = 0; k < DSP_MAX_EQ_CELLS; ++k) put(s, k, {0, 1000.0f, 0.0f, 1.0f});
    put(0, 2, {5, 1000.0f, -3.0f, 2.0f}, 1);
    put(1, 5, {5, 1000.0f, -3.0f, 2.0f}, 1);
    put(0, 4, {9, 200.0f, 2.0f, 1.0f});
    put(0, 5, {10, 200.0f, 2.0f, 1.0f});
    internals(*delegate).eqClipboardCount = 0;
    select(0, 2);
  };
  // A reference into the live state, not a copy, so the checks below see what each choice has
  // changed.
  const DspParams& dsp = live().dsp;

  reset();
  choose(5);  // "New" > "Bell"
  EXPECT_EQ(dsp.eq_cells[0][0].type, 5);
  EXPECT_FLOAT_EQ(dsp.eq_cells[0][0].freq, 2000.0f);
  EXPECT_EQ(live().main.eq_select, 0) << "the new cell is current";
  EXPECT_EQ(panel->getEqButton().getButtonText(), "Bell FL");

  reset();
  choose(1004);
  EXPECT_EQ(live().main.eq_select, 4);
  EXPECT_TRUE(panel->getEqButton().getButtonText().startsWith("Low Shelving (18dB/oct)"));

  reset();
  choose(7003);
  EXPECT_EQ(dsp.eq_cells[0][2].type, 3);
  EXPECT_EQ(dsp.eq_cells[1][5].type, 3) << "the linked cell follows";

  reset();
  // 200 plus index 3 links SL: its first free cell takes a bell and joins group 1.
  choose(203);
  EXPECT_EQ(dsp.eq_grps[3][0], 1);
  EXPECT_EQ(dsp.eq_cells[3][0].type, 5);

  reset();
  choose(351);
  // The loudspeaker that holds the cell itself answers -1, the linked ones 1.
  for (int s = 0; s < 5; ++s) EXPECT_EQ(CALDelegate::isEqLinkedTo(0, 2, s), s == 0 ? -1 : 1) << s;

  reset();
  choose(301);
  EXPECT_EQ(dsp.eq_grps[1][5], 0);
  EXPECT_EQ(dsp.eq_cells[1][5].type, 5) << "unlinked, kept";

  reset();
  choose(350);
  EXPECT_EQ(dsp.eq_grps[0][2], 0);
  EXPECT_EQ(dsp.eq_grps[1][5], 0);

  reset();
  select(0, 4);
  choose(401);
  EXPECT_EQ(delegate->copiedEqSections(), 2);
  EXPECT_EQ(internals(*delegate).eqClipboard.type, 9);
  // Moving to FC leaves no cell current, so this also shows that pasting needs only a loudspeaker.
  // FC is empty after the reset, and the two sections go into cells 0 and 1.
  panel->getSpeakerCombo().setSelectedId(3, juce::sendNotificationSync);
  choose(40);
  EXPECT_EQ(dsp.eq_cells[2][0].type, 9);
  EXPECT_EQ(dsp.eq_cells[2][1].type, 10);

  reset();
  choose(400);
  EXPECT_EQ(dsp.eq_cells[0][2].type, 0);
  EXPECT_EQ(dsp.eq_cells[1][5].type, 0);
  EXPECT_EQ(panel->getEqButton().getButtonText(), noCell);

  // 0 is what a menu returns when it is dismissed, 402 is Cancel, and the other two are the
  // disabled placeholder items.
  for (int nothing : {0, 402, 10000, 10001}) {
    SCOPED_TRACE(nothing);
    reset();
    const ProjectState before = live();
    changes.types.clear();
    // The right title is already there after the reset, so without this wrong text the last check
    // would pass even if nothing were refreshed.
    panel->getEqButton().setButtonText("stale");
    choose(nothing);
    EXPECT_EQ(std::memcmp(&before, &live(), sizeof before), 0);
    EXPECT_TRUE(changes.types.empty());
    EXPECT_EQ(panel->getEqButton().getButtonText(), "Bell FL FR") << "the title is refreshed";
  }
}

TEST_F(EqPanelTest, ABellMadeInTheMenuAndDraggedReachesTheBox) {
  connectWithProject({3, 1}, VOQ_MODEL_VOQ16A);
  build();
  panel->getSpeakerCombo().setSelectedId(4, juce::sendNotificationSync);  // SL
  choose(5);
  ASSERT_EQ(live().main.eq_select, 0);
  // Taken after the bell is made but before the drag, so the comparison below shows that the drag
  // itself changed what the box holds.
  const std::vector<uint8_t> bellAt0dB = box.value(6, 0, {3, 0});
  dragSlider(panel->getGainSlider(), {0.0, -3.0, -6.0});
  EXPECT_FLOAT_EQ(live().dsp.eq_cells[3][0].gain, -6.0f);
  EXPECT_NE(box.value(6, 0, {3, 0}), bellAt0dB);

  // What the box holds, read back through the device protocol.
  voq_eq_cell onBox{};
  // This has to stop the test on failure: otherwise the checks below would compare against the
  // zeros onBox starts with.
  ASSERT_EQ(voq_get_eq_cell(state().deviceHandle, &onBox, 3, 0), VOQ_OK);
  // The box numbers its types in its own way, so the expected value goes through the same
  // conversion instead of being the program's 5.
  EXPECT_EQ(onBox.type, deviceEqType(5));
  EXPECT_NEAR(onBox.freq_Hz, 2000.0f, 1.0f);
  EXPECT_NEAR(onBox.gain_dB, -6.0f, 0.05f);
  EXPECT_NEAR(onBox.Q, 2.0f, 0.05f);
}

}  // namespace
