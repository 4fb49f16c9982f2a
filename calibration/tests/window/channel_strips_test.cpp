// The gain and delay panel and its channel strips: what each edit stores,
// sends and announces, linked channels, the curved delay drag, clicks on the
// names with the link menu, the header's combos and switches, and a picture.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "AuralizationDialog.h"
#include "CALDelegateInternals.h"
#include "GainDelayPanel.h"
#include "menu_entries.h"
#include "mixer_panel_rig.h"

namespace {

using mixertest::dragSlider;
using mixertest::shown;
using mixertest::typeInto;
using Strings = std::vector<std::string>;
using Types = std::vector<int>;

using mixertest::announced;

// The recorder's list is flat, with no mark between edits, so n edits are expected as the types of
// one announcement repeated n times. An edit that announces too often, too rarely or in another
// order fails the comparison.
Types announcedTimes(size_t n) {
  Types all;
  for (size_t i = 0; i < n; ++i) all.insert(all.end(), announced.begin(), announced.end());
  return all;
}

// Tests first take or connect a project and fill its records, then call build(), then edit through
// the controls. A test that writes to working() directly afterwards must call panel->updateGUI()
// itself, since such a write bypasses the controls and their announcements.
class ChannelStrips : public MixerPanelRig {
 protected:
  // Six loudspeakers, the fifth a subwoofer, and the panel over them.
  void build() {
    // The positions in this list are the indices used for strips, trims and link numbers, and the
    // bit numbers in the loudspeaker masks: FL is 0, the subwoofer 4, SR 5.
    useLoudspeakers({"FL", "FR", "FC", "SL", "SUB", "SR"});
    panel = std::make_unique<GainDelayPanel>(*delegate);
    panel->setSize(560, 200);
    // The callback looks up the panel member when it runs, so the panel has to exist before the
    // first announced change. The refresh is what lets an edit on one strip show on the strips
    // linked to it.
    refreshOnMixerChanges([this] { panel->updateGUI(); });
  }

  VOQCompactChannelComponent& strip(int i) { return panel->getStrips().getStrip(i); }
  juce::Colour labelColour(int i) {
    return strip(i).getNameLabel().findColour(juce::Label::backgroundColourId);
  }

  // A click on the strip's name; the link menu's entries are kept and `id`
  // chosen.
  void clickName(int i, int id = 0) {
    // Replacing showMenu keeps a real popup from opening: the strip gets its answer at once from
    // the returned id, and 0 stands for a dismissed menu. If the strip shows no menu, the lambda
    // never runs and menuShown keeps its earlier contents.
    strip(i).showMenu = [this, id](const juce::PopupMenu& menu) {
      menuShown = menutest::entries(menu);
      return id;
    };
    const juce::Point<float> at(20, 12);
    strip(i).mouseUp(widgettest::mouseAt(strip(i), at, at));
  }

  // As a member of the derived class it is destroyed before the rig's own members, so the panel is
  // gone before the state it was built over.
  std::unique_ptr<GainDelayPanel> panel;
  Strings menuShown;
};

// Channels with the same non-zero number in a preset form a group, and 0 means unlinked. Here
// channels 0, 1 and 3 are linked and channel 2 has to stay at 0 dB.
TEST_F(ChannelStrips, GainLeftEndMutesTheGroupAndAnnouncesEveryStep) {
  takeProject();
  build();
  useLinkPreset(2, {1, 1, 0, 1});
  working().gain_trim[3] = -8.0f;
  panel->updateGUI();

  juce::Slider& gain = strip(0).getGainSlider();
  // The first value is where the mouse goes down and the others are drag steps. Pressing at 0.0
  // changes nothing, so the two steps and the release give three announcements. At -10 channel 3
  // would only shift from -8 to -18; reaching the left end, -20.1, mutes it together with the
  // source.
  dragSlider(gain, {0.0, -10.0, -20.1});
  EXPECT_EQ(working().gain_trim[0], kMutedGainDb);
  EXPECT_EQ(shown(gain), "Mute");
  EXPECT_EQ(working().gain_trim[1], kMutedGainDb) << "the group is muted";
  EXPECT_EQ(working().gain_trim[3], kMutedGainDb);
  EXPECT_EQ(working().gain_trim[2], 0.0f);
  EXPECT_EQ(shown(strip(1).getGainSlider()), "Mute");
  EXPECT_EQ(changes.types, announcedTimes(3)) << "two steps and the release";
  // Comparing the whole record byte by byte also catches a linked channel that was changed in the
  // working state but not passed on to the live one.
  EXPECT_EQ(std::memcmp(&live().dsp, &working(), sizeof(DspParams)), 0);

  // Muting overwrites a member's trim, so its former distance from the source is lost: channel 3
  // was 8 dB below channel 0 and now comes back level with it at -6.
  dragSlider(gain, {-20.1, -6.0});
  EXPECT_EQ(working().gain_trim[0], -6.0f);
  EXPECT_EQ(working().gain_trim[1], -6.0f) << "a muted member takes the source's value";
  EXPECT_EQ(working().gain_trim[3], -6.0f);
  EXPECT_TRUE(box.writeLog().empty()) << "offline nothing is sent";
}

TEST_F(ChannelStrips, UnmutingASourceMovesUnmutedMembersFromTheMutePosition) {
  takeProject();
  build();
  working().gain_trim[0] = kMutedGainDb;  // muted before the preset was chosen
  working().gain_trim[1] = 3.0f;
  // Link numbers need not start at 1: two channels sharing 5 are a group like any other.
  useLinkPreset(0, {5, 5});
  panel->updateGUI();
  // The change is counted from the slider's mute position, -20.1 dB, and not from the stored mute
  // value: -10 - (-20.1) = 10.1, and 3 + 10.1 = 13.1 for the member.
  typeInto(strip(0).getGainSlider(), "-10");
  EXPECT_EQ(working().gain_trim[0], -10.0f);
  EXPECT_NEAR(working().gain_trim[1], 13.1f, 1e-4) << "by 10.1 dB, not to the +20 dB end";
}

TEST_F(ChannelStrips, LinkedGainMovesBySameChangeHeldToTheRange) {
  takeProject();
  build();
  useLinkPreset(4, {0, 2, 2, 2});
  working().gain_trim[2] = 19.0f;
  working().gain_trim[3] = -19.0f;
  panel->updateGUI();
  // The source goes from 0 to 3, so the members move by +3: 19 + 3 = 22 is held to 20, and -19 + 3
  // gives -16.
  typeInto(strip(1).getGainSlider(), "3");
  EXPECT_EQ(working().gain_trim[1], 3.0f);
  EXPECT_EQ(working().gain_trim[2], 20.0f);
  EXPECT_EQ(working().gain_trim[3], -16.0f);

  // From 3 to -5 is a change of -8. Channel 3 would reach -24 and stops at the slider's minimum.
  // Channel 2 goes from 20 to 12, not 11: the 2 dB cut off at the upper limit are not remembered.
  typeInto(strip(1).getGainSlider(), "-5");
  EXPECT_NEAR(working().gain_trim[3], kStripGainMinDb, 1e-5) << "held at the mute position";
  EXPECT_EQ(shown(strip(3).getGainSlider()), "Mute");

  // On/off mode: no links.
  internals(*delegate).workingState.main.spk_auto_link_on = LINK_MODE_ON_OFF;
  // With the links off, the source's step from -5 to 1 must leave channel 2 at the 12 dB it got
  // from the previous edit.
  typeInto(strip(1).getGainSlider(), "1");
  EXPECT_EQ(working().gain_trim[2], 12.0f);
}

TEST_F(ChannelStrips, DelayDragFollowsTheCurveAndClicksOrTypingAreExact) {
  takeProject();
  build();
  useLinkPreset(1, {3, 0, 3, 3});
  working().delay_trim[2] = 48.0f;
  working().delay_trim[3] = -2.0f;
  panel->updateGUI();
  juce::Slider& delay = strip(0).getDelaySlider();
  // A drag to 25 is half of the 50 ms range, and 0.5 to the power 3.5 makes that about 4.42 ms,
  // which gives fine control near zero. The members move by the curved amount: 48 + 4.42 is held
  // to 50, and -2 + 4.42 is 2.42.
  const double curved = 50.0 * std::pow(0.5, 3.5);

  dragSlider(delay, {0.0, 10.0, 20.0, 25.0});
  EXPECT_NEAR(working().delay_trim[0], curved, 0.005);
  EXPECT_NEAR(delay.getValue(), curved, 0.005);
  EXPECT_EQ(working().delay_trim[2], 50.0f) << "held to +50 ms";
  EXPECT_NEAR(working().delay_trim[3], -2.0 + curved, 0.005);
  EXPECT_EQ(working().delay_trim[1], 0.0f);
  EXPECT_EQ(changes.types, announcedTimes(4)) << "three steps and the release";

  for (const bool typed : {false, true}) {
    SCOPED_TRACE(typed ? "typed" : "clicked");
    // Both rounds must start from zero. Otherwise the typed round would find the source already at
    // 25, and the linked channel would have no change to follow.
    working().delay_trim[0] = 0.0f;
    working().delay_trim[3] = 0.0f;
    panel->updateGUI();
    if (typed)
      typeInto(delay, "25");
    else
      dragSlider(delay, {25.0});
    EXPECT_EQ(working().delay_trim[0], 25.0f);
    EXPECT_EQ(delay.getValue(), 25.0);
    EXPECT_NEAR(working().delay_trim[3], 25.0f, 1e-4) << "linked by the same change";
  }

  changes.types.clear();
  const DspParams before = working();
  // The slider already stands at 25, so this press moves nothing. Were the drag curve applied to a
  // mere press, the stored 25 ms would drop to about 4.42.
  dragSlider(delay, {25.0});
  EXPECT_EQ(std::memcmp(&working(), &before, sizeof before), 0) << "a press without movement";
}

TEST_F(ChannelStrips, PolarityFlipsEachLinkedChannel) {
  takeProject();
  build();
  useLinkPreset(0, {1, 1, 1});
  // Channel 2 starts inverted to tell flipping from copying: each member toggles its own state, so
  // it ends at 0 while the other two end at 1. The three flips together make one announcement.
  working().polarity[2] = 1;
  panel->updateGUI();
  juce::TextButton& invert = strip(0).getPolarityButton();
  invert.setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(working().polarity[0], 1);
  EXPECT_EQ(working().polarity[1], 1);
  EXPECT_EQ(working().polarity[2], 0);
  EXPECT_TRUE(strip(1).getPolarityButton().getToggleState());
  EXPECT_EQ(changes.types, announced);
}

TEST_F(ChannelStrips, EditsReachTheBoxStepByStep) {
  connectWithProject({3, 1}, VOQ_MODEL_VOQ16A);
  build();
  juce::Slider& gain = strip(1).getGainSlider();
  // The output gains written at each step (address 4,0: output, value).
  const auto gainWrites = [this] {
    // Only lines that begin with this address count, so other traffic caused by the same edit does
    // not disturb the number of gain writes.
    Lines gains;
    for (const std::string& line : writes())
      if (line.rfind("4,0 ", 0) == 0) gains.push_back(line);
    return gains;
  };
  std::vector<Lines> perStep;
  // The callback runs after the press and after each of the three steps. Clearing the logs there
  // leaves only one step's writes in each entry, and after the drag only what the release sent.
  dragSlider(gain, {0.0, -2.0, -4.0, -6.0}, [&] {
    perStep.push_back(gainWrites());
    box.clearLogs();
  });
  ASSERT_EQ(perStep.size(), 4u);
  EXPECT_TRUE(perStep[0].empty()) << "the press changes nothing";
  for (size_t i = 1; i < 4; ++i) {
    ASSERT_EQ(perStep[i].size(), 1u) << i;
    EXPECT_EQ(perStep[i][0].substr(0, 7), "4,0 01 ") << "output 1";
  }
  // One write per step is not enough on its own: the values have to differ too, or a stale gain
  // sent again would pass.
  EXPECT_NE(perStep[1], perStep[2]);
  EXPECT_TRUE(gainWrites().empty()) << "the release sends no new gain";
  EXPECT_FLOAT_EQ(box.outputTrim(1).gain_db, -6.0f);

  strip(1).getPolarityButton().setToggleState(true, juce::sendNotificationSync);
  EXPECT_TRUE(box.outputTrim(1).inverted);
  typeInto(strip(1).getDelaySlider(), "12.5");
  EXPECT_NEAR(box.outputTrim(1).delay_ms, 12.5f, 0.05f);
  EXPECT_FALSE(box.outputTrim(0).inverted);
}

TEST_F(ChannelStrips, NameClicksFollowTheLinkMode) {
  takeProject();
  build();
  // A combo item's id is the mode plus one, so 13 would belong to Edit Presets, which is a command
  // and no link mode. Like 0, it must make a click do nothing.
  for (const int mode : {0, 13}) {
    internals(*delegate).workingState.main.spk_auto_link_on = live().main.spk_auto_link_on = mode;
    clickName(2, 0);
    EXPECT_TRUE(changes.types.empty()) << mode;
    EXPECT_TRUE(menuShown.empty());
  }

  internals(*delegate).workingState.main.spk_auto_link_on = live().main.spk_auto_link_on = LINK_MODE_ON_OFF;
  clickName(2);
  // Bit i stands for loudspeaker i, counted from the right, so the click on strip 2 clears the
  // third bit. Light blue marks a loudspeaker that is on, white one that is off.
  EXPECT_EQ(live().main.spk_include, 0b111011u);
  EXPECT_EQ(internals(*delegate).workingState.main.spk_include, 0b111011u);
  EXPECT_EQ(changes.types, announced);
  EXPECT_EQ(labelColour(2), juce::Colour(0xffffffff));
  EXPECT_EQ(labelColour(1), juce::Colour(0xffadd8e6));

  internals(*delegate).workingState.main.spk_auto_link_on = live().main.spk_auto_link_on = LINK_MODE_SOLO;
  clickName(5);
  EXPECT_EQ(live().main.spk_include, 0b100000u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(labelColour(i), juce::Colour(i == 5 ? 0xffadd8e6 : 0xffffffff)) << i;
  EXPECT_TRUE(menuShown.empty());
}

// A click goes through the controller's setter: switching off the selected
// loudspeaker moves the selection to the first one left on, and switching
// off the last one leaves the first loudspeaker on.
TEST_F(ChannelStrips, NameClicksKeepTheSelectionOnAnIncludedLoudspeaker) {
  takeProject();
  build();
  internals(*delegate).workingState.main.spk_auto_link_on = live().main.spk_auto_link_on = LINK_MODE_ON_OFF;
  // Bits 2 and 3 are on and 2 is selected. The first click leaves only bit 3, so the selection
  // follows to 3; the second would leave an empty mask, which becomes bit 0 with loudspeaker 0
  // selected.
  internals(*delegate).workingState.main.spk_include = live().main.spk_include = 0b001100u;
  internals(*delegate).workingState.main.spk_select = live().main.spk_select = 2;
  clickName(2);
  EXPECT_EQ(live().main.spk_include, 0b001000u);
  EXPECT_EQ(live().main.spk_select, 3);
  EXPECT_EQ(internals(*delegate).workingState.main.spk_select, 3);
  clickName(3);
  EXPECT_EQ(live().main.spk_include, 0b000001u);
  EXPECT_EQ(live().main.spk_select, 0);
}

TEST_F(ChannelStrips, LinkMenuListsTheChannelsAndANewGroupTakesTheSmallestNumber) {
  takeProject();
  build();
  useLinkPreset(6, {1, 1, 2, 2, 0, 0});
  // Entry 200 + i links channel i to the clicked one. Only SR can be chosen: the first four
  // already belong to groups, and SUB is the clicked channel itself. Numbers 1 and 2 are in use,
  // so SUB and SR become group 3.
  clickName(4, 205);
  EXPECT_EQ(menuShown, (Strings{"500:FL-", "501:FR-", "502:FC-", "503:SL-", "504:SUB-*", "205:SR", "---",
                                "400:Unlink Group-", "410:Unlink All", "420:Link All Unlinked Channels",
                                "430:Link All Channels", "---", "500:Cancel"}));
  const std::vector<int32_t> expected = {1, 1, 2, 2, 3, 3};
  EXPECT_EQ(std::vector<int32_t>(live().main.spk_auto_link[6], live().main.spk_auto_link[6] + 6), expected);
  EXPECT_EQ(std::vector<int32_t>(internals(*delegate).workingState.main.spk_auto_link[6],
                                 internals(*delegate).workingState.main.spk_auto_link[6] + 6),
            expected);
  EXPECT_EQ(changes.types, announced);
  EXPECT_EQ(labelColour(4), juce::Colour(0xff0000ff)) << "group 3's colour";
  EXPECT_EQ(labelColour(0), juce::Colour(0xffff0000));
  EXPECT_EQ(labelColour(2), juce::Colour(0xff00ff00));

  // Entry 300 + i takes channel i out of the clicked channel's group. Removing FR leaves FL as the
  // only member, so FL's number goes back to 0 and its label to white.
  clickName(0, 301);
  EXPECT_EQ(menuShown.front(), "300:FL*");
  EXPECT_EQ(live().main.spk_auto_link[6][0], 0) << "left alone in its group, it is dissolved";
  EXPECT_EQ(labelColour(0), juce::Colour(0xffffffff));

  changes.types.clear();
  clickName(2, 0);
  EXPECT_EQ(changes.types, announced) << "a dismissed menu still applies the main settings";
}

TEST_F(ChannelStrips, SizeChoicesByChannelKind) {
  takeProject();
  // Bits 0 and 3 are the channels of this copy and channel 0 is its source. The remaining copy
  // entries get source -1 so that only this one marks a strip as copied.
  live().measurement.ch_cp[0] = 0b1001;  // FL copied to SL
  live().measurement.ch_cp_src[0] = 0;
  for (int k = 1; k < PROJECT_CHANNEL_COPIES; ++k) live().measurement.ch_cp_src[k] = -1;
  live().dsp.spk_size[1] = 2;
  build();
  EXPECT_TRUE(strip(0).getSizeCombo().isVisible());
  EXPECT_EQ(strip(1).getSizeCombo().getText(), "Small 2");
  EXPECT_FALSE(strip(3).getSizeCombo().isVisible()) << "a copied channel";
  EXPECT_EQ(strip(3).getSizeCombo().getNumItems(), 3);
  EXPECT_FALSE(strip(4).getSizeCombo().isVisible()) << "the subwoofer";
  EXPECT_EQ(strip(4).getSizeCombo().getNumItems(), 0);

  // Item ids are the stored size plus one, since a combo box keeps id 0 for no selection: item 3
  // stores size 2.
  strip(0).getSizeCombo().setSelectedId(3, juce::sendNotificationSync);
  EXPECT_EQ(working().spk_size[0], 2);
  EXPECT_EQ(live().dsp.spk_size[0], 2);
  EXPECT_EQ(changes.types, announced);
}

TEST_F(ChannelStrips, TwoOutputProgramGivesEveryStripStateMinusOne) {
  takeProject();
  live().format.software_type = 2000;
  build();
  for (int i = 0; i < 6; ++i) {
    EXPECT_FALSE(strip(i).getSizeCombo().isVisible()) << i;
    EXPECT_EQ(strip(i).getSizeCombo().getNumItems(), 3) << i << ": no subwoofer marking";
    EXPECT_EQ(strip(i).getPolarityButton().getBounds(), juce::Rectangle<int>(52, 2, 32, 20));
    // The two sliders fill the row without a gap: 92 + 218 = 310, where the delay begins, and 310
    // + 218 = 528, the width of the strip list.
    EXPECT_EQ(strip(i).getGainSlider().getBounds(), juce::Rectangle<int>(92, 2, 218, 24));
    EXPECT_EQ(strip(i).getDelaySlider().getBounds(), juce::Rectangle<int>(310, 2, 218, 24));
  }
}

TEST_F(ChannelStrips, StripListSizes) {
  takeProject();
  build();
  EXPECT_EQ(panel->getNumStrips(), 6);
  EXPECT_EQ(panel->getStrips().getBounds(), juce::Rectangle<int>(0, 0, 528, 6 * 24));
  EXPECT_EQ(strip(5).getBounds(), juce::Rectangle<int>(0, 120, 528, 24));
  EXPECT_EQ(panel->getHeight() - panel->getViewport().getHeight(), GainDelayPanel::headerHeight);

  // With no loudspeakers the list falls back to a width of 300 and the height of one strip, so the
  // layout never gets a size of zero.
  useLoudspeakers({});
  panel->rebuildChannelStrips();
  EXPECT_EQ(panel->getNumStrips(), 0);
  EXPECT_EQ(panel->getStripListWidth(), 300);
  EXPECT_EQ(panel->getStrips().getHeight(), 24);
  EXPECT_EQ(panel->getStripHeight(), 24);
}

TEST_F(ChannelStrips, LinkComboListsShownPresetsAndKeepsAHiddenMode) {
  takeProject();
  std::strcpy(live().main.spk_auto_link_name[1], "Fronts");
  std::strcpy(live().main.spk_auto_link_name[4], "Surrounds");
  live().main.spk_auto_link_show[1] = live().main.spk_auto_link_show[4] = 1;
  live().main.spk_auto_link_on = 5;
  build();
  juce::ComboBox& link = panel->getLinkCombo();
  Strings items;
  for (int i = 0; i < link.getNumItems(); ++i)
    items.push_back(std::to_string(link.getItemId(i)) + ":" + link.getItemText(i).toStdString());
  // Preset n has item id n + 2 and mode n + 1: preset 4 is item 6, and mode 5 selects it. Hidden
  // presets leave gaps in the ids, so an item's position must not be used as its mode.
  EXPECT_EQ(items, (Strings{"1:Not Linked", "3:Fronts", "6:Surrounds", "12:Channels On/Off (click on labels)",
                            "13:Channels Solo (click on labels)", "14:Edit Presets..."}));
  EXPECT_EQ(link.getSelectedId(), 6);

  internals(*delegate).workingState.main.spk_auto_link_show[4] = 0;
  panel->updateGUI();
  EXPECT_EQ(link.getSelectedId(), 0);
  EXPECT_EQ(link.getText(), "");
  EXPECT_EQ(internals(*delegate).workingState.main.spk_auto_link_on, 5) << "the mode stays in force";

  link.setSelectedId(12, juce::sendNotificationSync);
  EXPECT_EQ(live().main.spk_auto_link_on, LINK_MODE_ON_OFF);
  EXPECT_EQ(changes.types, announced);
}

TEST_F(ChannelStrips, EditPresetsRunsTheDialogAndKeepsTheStoredMode) {
  takeProject();
  live().main.spk_auto_link_on = 11;
  build();
  juce::ComboBox& link = panel->getLinkCombo();
  // The answer has to be queued before the item is chosen, because the synchronous notification
  // runs the dialog inside setSelectedId. The callback edits the dialog's rows before the named
  // button ends it.
  ui->expectAlert("Edit Presets", "", "Cancel", [](juce::Component* content) {
    auto* dialog = dynamic_cast<AuralizationDialog*>(content);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->getMode(), channelLinkSets);
    dialog->rowToggles[2]->setToggleState(true, juce::dontSendNotification);
  });
  link.setSelectedId(GainDelayPanel::editPresetsItem, juce::sendNotificationSync);
  // Edit Presets must not remain selected, as it is no mode: the combo returns to item 12, the
  // stored mode 11 plus one.
  EXPECT_EQ(link.getSelectedId(), 12);
  EXPECT_EQ(link.getNumItems(), 4) << "cancelled: no preset shown";
  EXPECT_EQ(panel->getNumStrips(), 6);

  ui->expectAlert("Edit Presets", "", "OK", [](juce::Component* content) {
    auto* dialog = dynamic_cast<AuralizationDialog*>(content);
    dialog->rowToggles[2]->setToggleState(true, juce::dontSendNotification);
    dialog->rowEditors[2]->setText("Rears");
  });
  link.setSelectedId(GainDelayPanel::editPresetsItem, juce::sendNotificationSync);
  EXPECT_EQ(link.getSelectedId(), 12);
  EXPECT_EQ(link.getItemText(1), "Rears");
  EXPECT_EQ(link.getItemId(1), 4);
  EXPECT_EQ(live().main.spk_auto_link_on, 11);
}

TEST_F(ChannelStrips, HeaderSwitchesAnnounceTheLimiterDoesNot) {
  connectWithProject({3, 1}, VOQ_MODEL_VOQ16A);
  build();
  panel->getLimiterCombo().setSelectedId(3, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.limiter, 2);
  EXPECT_FALSE(box.writeLog().empty()) << "sent";
  EXPECT_TRUE(changes.types.empty()) << "but not announced";

  panel->getApplyToggle().setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.apply_trim, 1);
  panel->getDelaySyncToggle().setToggleState(true, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.ch2_uses_ch1_del, 1);
  EXPECT_EQ(changes.types, announcedTimes(2));
  // This trim is set in the working state only. The switch then carries it into the live record
  // unchanged, which shows that turning the trims off does not zero them.
  working().gain_trim[0] = 4.0f;
  panel->getApplyToggle().setToggleState(false, juce::sendNotificationSync);
  EXPECT_EQ(live().dsp.apply_trim, 0);
  EXPECT_EQ(live().dsp.gain_trim[0], 4.0f) << "the trims stay";
}

TEST_F(ChannelStrips, SnapshotOfEightLinkedStrips) {
  useEightLinkedLoudspeakers();
  working().gain_trim[1] = -3.5f;
  working().delay_trim[2] = 1.25f;
  working().polarity[6] = 1;
  working().gain_trim[7] = kMutedGainDb;
  // This panel is built directly, not with build(), which would replace the eight loudspeakers
  // with its own six.
  GainDelayPanel shot(*delegate);
  shot.setSize(560, GainDelayPanel::headerHeight + 8 * 24 + 4);
  EXPECT_EQ(shot.getLinkCombo().getText(), "Pairs");
  EXPECT_EQ(shot.getStrips().getStrip(5).getNameLabel().findColour(juce::Label::backgroundColourId),
            juce::Colour(0xff0000ff));
  EXPECT_FALSE(mixertest::saveSnapshot(shot, "mixer-gain-delay").empty());
}

// A record the strip's controls cannot hold leaves them on values: a
// slider set to NaN finds its value changed on every update and posts it
// for ever, and a size's item id beyond an int overflows.
TEST_F(ChannelStrips, AChannelNoControlCanHoldLeavesTheControlsOnValues) {
  build();
  // A value other than the slider's usual start shows that the NaN was ignored and the old
  // position kept, not reset to 0.
  strip(0).getGainSlider().setValue(-3.0, juce::dontSendNotification);
  working().gain_trim[0] = std::numeric_limits<float>::quiet_NaN();
  working().delay_trim[0] = -std::numeric_limits<float>::infinity();
  working().spk_size[0] = std::numeric_limits<int32_t>::max();
  panel->updateGUI();
  EXPECT_EQ(strip(0).getGainSlider().getValue(), -3.0);
  EXPECT_TRUE(std::isfinite(strip(0).getDelaySlider().getValue()));
  // Item ids are size plus one, which the largest int cannot take, so the combo shows no
  // selection.
  EXPECT_EQ(strip(0).getSizeCombo().getSelectedId(), 0);
}

}  // namespace
