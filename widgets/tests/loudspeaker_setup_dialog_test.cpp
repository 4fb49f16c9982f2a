/*
 * Checks the two loudspeaker set-up dialogs from the user's side: choices go in through the combo
 * boxes, the copy lists' popups and the multi-room switch, and the voq_speaker_format the dialog
 * hands back is compared with an expected one. The full dialog is opened for a model and a
 * starting format, and its tests also look at what each copy list offers, ticks and greys. The
 * list dialog takes only a format and offers nine fixed set-ups. Whole records are compared after
 * voq_speaker_format_validate has completed the expected one. A popup choice is reported later, so
 * messages are pumped before the answer is read.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/widgets.h"
#include "voq_device.h"
#include "widgets/loudspeaker_setup_dialog_full.h"
#include "widgets/loudspeaker_setup_dialog_list.h"

namespace {

using Copy = VOQLoudspeakerSetupDialogFull::Copy;
using Variant = MultiselectComboBox::Variant;

constexpr int voq04 = VOQ_MODEL_VOQ04A;
constexpr int voq08 = VOQ_MODEL_VOQ08A;
constexpr int voq16 = VOQ_MODEL_VOQ16A;

// Outputs are numbered from 1 and take one bit each: output(1) is 1, output(3) is 4 and output(8)
// is 128. The number has to lie between 1 and 32, or the shift is out of range.
uint32_t output(int number) { return 1u << (number - 1); }
// An item's id is one above its output number, so output 3 is item 4.
int itemOf(int outputNumber) { return outputNumber + 1; }

// The braces zero the fields not set here, the output maps among them; filling those in is left to
// validation.
voq_speaker_format formatOf(int index, int sub = 0) {
  voq_speaker_format format{};
  format.speaker_fmt = index;
  format.sub = sub;
  return format;
}

// The record is both input and result, so validation works in place on the by-value copy and the
// caller's record stays as it was.
voq_speaker_format normalised(voq_speaker_format format, int model) {
  voq_speaker_format_validate(&format, &format, model);
  return format;
}

// Compares every byte, so a difference in a field that no test names still counts, and so would
// padding if the struct has any.
bool same(const voq_speaker_format& a, const voq_speaker_format& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

std::vector<int> itemIds(MultiselectComboBox& list) {
  std::vector<int> ids;
  for (int i = 0; i < list.getNumItems(); ++i) ids.push_back(list.getItem(i).itemId);
  return ids;
}

// The id has to be in the list: for an unknown one indexOfItemId gives -1, which is no index for
// getItem.
bool itemEnabled(MultiselectComboBox& list, int id) { return list.getItem(list.indexOfItemId(id)).isEnabled; }

// A tick or untick in the popup, as the user makes it, and the refresh the
// list's notification brings.
void toggleInPopup(VOQLoudspeakerSetupDialogFull& dialog, Copy copy, int outputNumber) {
  dialog.copyList(copy).popupMenuFinished(itemOf(outputNumber));
  // The tick itself changes at once, but the dialog hears of it only from the message loop;
  // without the pump the greying would still be that from before the click.
  widgettest::pump();
}

}  // namespace

TEST(LoudspeakerSetupFull, OffersTheModelsFormatsAndItsFreeConnectors) {
  // Index 11 is "5-I" and the 1 switches the subwoofer on, which the two boxes must show below.
  VOQLoudspeakerSetupDialogFull dialog(voq08, normalised(formatOf(11, 1), voq08), Variant::configuration);
  EXPECT_EQ(dialog.getWidth(), 620);
  EXPECT_EQ(dialog.getHeight(), 232);
  auto& formats = dialog.formatBox();
  const juce::StringArray expected{"2",        "2 + 2H", "3",        "3 + 2H", "4-I", "4-I + 2H",
                                   "4-I + 4H", "5-I",    "5-I + 2H", "6-I",    "7-I"};
  // Fatal on a mismatch, because the loop below reads both lists up to the expected size.
  ASSERT_EQ(formats.getNumItems(), expected.size());
  for (int i = 0; i < expected.size(); ++i) EXPECT_EQ(formats.getItemText(i), expected[i]);
  EXPECT_EQ(formats.getText(), "5-I");
  EXPECT_EQ(dialog.subwooferBox().getText(), "ON");

  // Outputs 3 to 8; each channel's own output is left out of its list.
  EXPECT_EQ(itemIds(dialog.copyList(Copy::copyFL)), (std::vector<int>{4, 5, 6, 7, 8, 9}));
  // FC sits on output 3, so id 4 is missing here; RL and RR sit on 4 and 5 and lose ids 5 and 6.
  EXPECT_EQ(itemIds(dialog.copyList(Copy::copyFC)), (std::vector<int>{5, 6, 7, 8, 9}));
  EXPECT_EQ(itemIds(dialog.copyList(Copy::copyRL)), (std::vector<int>{4, 6, 7, 8, 9}));
  EXPECT_EQ(itemIds(dialog.copyList(Copy::copyRR)), (std::vector<int>{4, 5, 7, 8, 9}));
  EXPECT_EQ(dialog.copyList(Copy::copySUB).getItem(0).text, "FC/RLH");

  // VOQ08A's subwoofer output is not a copy: shown unticked and grey.
  auto& sub = dialog.copyList(Copy::copySUB);
  EXPECT_FALSE(sub.isItemTicked(itemOf(8)));
  EXPECT_FALSE(itemEnabled(sub, itemOf(8)));
  // The outputs "5-I" uses cannot carry FL copies; the free ones can.
  auto& fl = dialog.copyList(Copy::copyFL);
  // FC, RL and RR take 3, 4 and 5 and the subwoofer takes 8, which leaves 6 and 7.
  for (int out : {3, 4, 5, 8}) EXPECT_FALSE(itemEnabled(fl, itemOf(out))) << out;
  for (int out : {6, 7}) EXPECT_TRUE(itemEnabled(fl, itemOf(out))) << out;

  // Nothing was touched since the dialog opened, so the starting record has to come back
  // unchanged.
  voq_speaker_format chosen;
  dialog.getSpeakerFormat(chosen);
  EXPECT_TRUE(same(chosen, normalised(formatOf(11, 1), voq08)));
}

TEST(LoudspeakerSetupFull, AnUnsupportedStartingFormatBecomesStereo) {
  // The record goes in without validation, so the fallback has to come from the dialog itself.
  VOQLoudspeakerSetupDialogFull dialog(voq08, formatOf(13, 0), Variant::configuration);
  // Id 1 stands for format index 0, since a JUCE combo box reports 0 when nothing is selected.
  EXPECT_EQ(dialog.formatBox().getSelectedId(), 1);
  EXPECT_EQ(dialog.formatBox().getText(), "2");
  voq_speaker_format chosen;
  dialog.getSpeakerFormat(chosen);
  EXPECT_EQ(chosen.speaker_fmt, 0);
  EXPECT_EQ(chosen.fl_map, output(1));
  EXPECT_EQ(chosen.fr_map, output(2));
}

// Without multi-room a channel reaches its own output and four copies.
TEST(LoudspeakerSetupFull, FourCopiesAtMostWithoutMultiRoom) {
  VOQLoudspeakerSetupDialogFull dialog(voq16, normalised(formatOf(0), voq16), Variant::configuration);
  auto& fl = dialog.copyList(Copy::copyFL);
  for (int out : {3, 4, 5, 6}) {
    // Looked at before the tick, so the last round runs with three copies made and still finds the
    // rest open. Output 16 is left out, as FL can't be copied to it.
    for (int other = 7; other <= 15; ++other)
      EXPECT_TRUE(itemEnabled(fl, itemOf(other))) << out << " " << other;
    toggleInPopup(dialog, Copy::copyFL, out);
  }
  for (int out : {3, 4, 5, 6}) EXPECT_TRUE(itemEnabled(fl, itemOf(out)));  // ticked ones can be unticked
  for (int out = 7; out <= 16; ++out) EXPECT_FALSE(itemEnabled(fl, itemOf(out))) << out;
  voq_speaker_format chosen;
  dialog.getSpeakerFormat(chosen);
  // The map holds the channel's own output beside the four copies: 1 + 4 + 8 + 16 + 32 = 61.
  EXPECT_EQ(chosen.fl_map, output(1) | output(3) | output(4) | output(5) | output(6));

  // The synchronous notification runs the dialog's handler within this call, so no pump is needed.
  dialog.multiRoomSwitch().setToggleState(true, juce::sendNotificationSync);
  for (int out = 7; out <= 15; ++out) EXPECT_TRUE(itemEnabled(fl, itemOf(out))) << out;
  EXPECT_FALSE(itemEnabled(fl, itemOf(16)));  // output 16 carries only SUB copies

  // Unticking one copy without multi-room frees the others again.
  dialog.multiRoomSwitch().setToggleState(false, juce::sendNotificationSync);
  // Leaves copies on 3, 4 and 5, one below the limit.
  toggleInPopup(dialog, Copy::copyFL, 6);
  EXPECT_TRUE(itemEnabled(fl, itemOf(9)));
}

TEST(LoudspeakerSetupFull, ListsOfMissingChannelsAreGrey) {
  VOQLoudspeakerSetupDialogFull dialog(voq16, normalised(formatOf(11, 1), voq16), Variant::configuration);
  EXPECT_TRUE(dialog.copyList(Copy::copyFC).isEnabled());
  EXPECT_TRUE(dialog.copyList(Copy::copySUB).isEnabled());

  // "2": no centre, no rear.
  dialog.formatBox().setSelectedId(1, juce::sendNotificationSync);
  for (Copy copy : {Copy::copyFC, Copy::copyRL, Copy::copyRR}) {
    EXPECT_FALSE(dialog.copyList(copy).isEnabled()) << copy;
    EXPECT_FALSE(dialog.copyLabel(copy).isEnabled()) << copy;
  }
  EXPECT_TRUE(dialog.copyList(Copy::copyFL).isEnabled());

  // Id 1 switches the subwoofer off, so there is nothing left to copy.
  dialog.subwooferBox().setSelectedId(1, juce::sendNotificationSync);
  EXPECT_FALSE(dialog.copyList(Copy::copySUB).isEnabled());
  EXPECT_FALSE(dialog.copyLabel(Copy::copySUB).isEnabled());
  voq_speaker_format chosen;
  dialog.getSpeakerFormat(chosen);
  // Nothing of the "5-I" start, its maps included, may be left in the record.
  EXPECT_TRUE(same(chosen, normalised(formatOf(0), voq16)));
}

TEST(LoudspeakerSetupFull, SubwooferCopiesTravelInTheSubMap) {
  VOQLoudspeakerSetupDialogFull dialog(voq08, normalised(formatOf(0, 1), voq08), Variant::configuration);
  toggleInPopup(dialog, Copy::copySUB, 6);
  toggleInPopup(dialog, Copy::copyFL, 3);
  voq_speaker_format chosen;
  dialog.getSpeakerFormat(chosen);
  // Output 8 is the subwoofer's own and is in the map without a tick; 6 is the copy just made.
  EXPECT_EQ(chosen.sub_map, output(8) | output(6));
  EXPECT_EQ(chosen.fl_map, output(1) | output(3));
  // Without multi-room an output carries one channel: FL comes first.
  toggleInPopup(dialog, Copy::copyFL, 6);
  // Output 6 has passed from the subwoofer to FL, which leaves the sub map with its own output 8.
  dialog.getSpeakerFormat(chosen);
  EXPECT_EQ(chosen.fl_map, output(1) | output(3) | output(6));
  EXPECT_EQ(chosen.sub_map, output(8));
  EXPECT_FALSE(dialog.copyList(Copy::copySUB).isItemTicked(itemOf(6)));
  EXPECT_FALSE(dialog.copyList(Copy::copySUB).isItemTicked(itemOf(8)));
}

// Every set-up of the list, chosen and read back: the record is the one the
// set-up stands for, and a panel opened on it preselects the same set-up.
TEST(LoudspeakerSetupList, EverySetupRoundTrips) {
  // flCopy and frCopy leave out the channels' own outputs 1 and 2, which the loop adds.
  struct Row {
    const char* text;
    int format;
    int sub;
    uint32_t subMap;
    uint32_t flCopy, frCopy;
    int multiRoom;
  };
  // The order is that of the box, as row i is checked against entry i. "2.1" and "2.2" differ only
  // in subMap, "2 + 2" and "2 ROOMS" only in multiRoom, so preselecting has to look at those
  // fields too.
  const Row rows[] = {
      {"2", 0, 0, 0, 0, 0, 0},
      {"2.1", 0, 1, output(4), 0, 0, 0},
      {"2.2", 0, 1, output(3) | output(4), 0, 0, 0},
      {"2 + 2", 0, 0, 0, output(3), output(4), 0},
      {"3", 2, 0, 0, 0, 0, 0},
      {"3.1", 2, 1, output(4), 0, 0, 0},
      {"4", 4, 0, 0, 0, 0, 0},
      {"2 + 2H", 1, 0, 0, 0, 0, 0},
      {"2 ROOMS", 0, 0, 0, output(3), output(4), 1},
  };
  // One dialog serves all rows, so a field left over from the row before would show up as a
  // difference.
  VOQLoudspeakerSetupDialogList dialog(formatOf(0));
  EXPECT_EQ(dialog.getWidth(), 322);
  EXPECT_EQ(dialog.getHeight(), 56);
  ASSERT_EQ(dialog.setupBox().getNumItems(), 9);
  for (int i = 0; i < 9; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.text);
    EXPECT_EQ(dialog.setupBox().getItemText(i), row.text);
    EXPECT_EQ(dialog.setupBox().getItemId(i), i + 2);
    dialog.setupBox().setSelectedId(i + 2, juce::sendNotificationSync);
    voq_speaker_format chosen;
    dialog.getSpeakerFormat(chosen);
    voq_speaker_format expected = formatOf(row.format, row.sub);
    // The maps have to be set before validation: with them still zero, "2" and "2 + 2" would be
    // the same record.
    expected.sub_map = row.subMap;
    expected.fl_map = output(1) | row.flCopy;
    expected.fr_map = output(2) | row.frCopy;
    expected.multi_room = row.multiRoom;
    EXPECT_TRUE(same(chosen, normalised(expected, voq04)));
    EXPECT_EQ(VOQLoudspeakerSetupDialogList(chosen).setupBox().getText(), row.text);
  }
  // Nothing chosen: "2".
  dialog.setupBox().setSelectedId(0, juce::sendNotificationSync);
  voq_speaker_format chosen;
  dialog.getSpeakerFormat(chosen);
  EXPECT_TRUE(same(chosen, normalised(formatOf(0), voq04)));
}

TEST(LoudspeakerSetupList, PreselectsFromRecordsItDidNotMake) {
  voq_speaker_format twoSubs = formatOf(0, 1);
  // Output 3 beside output 4 is what tells "2.2" from "2.1".
  twoSubs.sub_map = output(3) | output(4);
  EXPECT_EQ(VOQLoudspeakerSetupDialogList(twoSubs).setupBox().getText(), "2.2");
  voq_speaker_format rooms = formatOf(0);
  rooms.fl_map = output(1) | output(3);
  rooms.fr_map = output(2) | output(4);
  // Without this the maps are those of "2 + 2".
  rooms.multi_room = 1;
  EXPECT_EQ(VOQLoudspeakerSetupDialogList(rooms).setupBox().getText(), "2 ROOMS");
  // Formats the list does not offer fall back to "2".
  EXPECT_EQ(VOQLoudspeakerSetupDialogList(formatOf(3)).setupBox().getText(), "2");
  EXPECT_EQ(VOQLoudspeakerSetupDialogList(formatOf(40)).setupBox().getText(), "2");
}
