/*
 * Checks which EQ cells switchOffDisabledEqCells sets to type 0 in a copy of the DSP parameters,
 * judged by the copy's contents and the returned count. Each test builds a state with
 * linkedShelves, whose selection already points at cell 2 of loudspeaker 0 with the toggle on,
 * copies its dsp into sent, and varies the selection, the toggle or single cells. The live state
 * is passed beside the copy and supplies the selection.
 */
#include "eq_disable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

constexpr int32_t lowShelf24 = 11, lowShelf24B = 12, lowPass12 = 1, bell = 5;

// Loudspeakers 0 and 1 each with a linked "Low Shelving (24dB/oct)" and its
// second section, and a bell; loudspeaker 2 with a low pass.
std::unique_ptr<ProjectState> linkedShelves() {
  auto s = std::make_unique<ProjectState>();
  s->measurement.nchan_spk = 3;
  DspParams& d = s->dsp;
  d.neq = 10;
  for (int ch : {0, 1}) {
    d.eq_cells[ch][2] = EqCell{lowShelf24, 100.0f + ch, 3.0f, 1.0f};
    d.eq_cells[ch][5] = EqCell{lowShelf24B, 100.0f + ch, 3.0f, 1.0f};
    d.eq_cells[ch][6] = EqCell{bell, 1000.0f, 2.0f, 1.0f};
    // Only the first section gets the group number here. Cell 5 gets none, yet it is expected to
    // go off too, so a second section is reached through its first section and not through a group
    // of its own.
    d.eq_grps[ch][2] = 1;
  }
  d.eq_cells[2][0] = EqCell{lowPass12, 80.0f, 0.0f, 0.7f};
  s->main.eq_edit = 1;
  s->main.spk_select = 0;
  s->main.eq_select = 2;
  return s;
}

// Counts over the whole table, unused channels included, so a before and after comparison also
// reveals a cell switched off where no test looks.
int offCells(const DspParams& d) {
  int n = 0;
  for (const auto& channel : d.eq_cells)
    for (const EqCell& c : channel) n += c.type == 0;
  return n;
}

TEST(EqDisable, ALinkedTwoSectionShelfGoesOffWithItsSecondSections) {
  auto live = linkedShelves();
  DspParams sent = live->dsp;
  const int offBefore = offCells(sent);
  // Two linked loudspeakers times two sections make 4; the bells in cell 6 do not count.
  EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 4);
  for (int ch : {0, 1}) {
    EXPECT_EQ(sent.eq_cells[ch][2].type, 0);
    EXPECT_EQ(sent.eq_cells[ch][5].type, 0);
    EXPECT_EQ(sent.eq_cells[ch][6].type, bell);
    EXPECT_EQ(sent.eq_cells[ch][2].freq, 100.0f + ch);  // only the type changes
  }
  EXPECT_EQ(offCells(sent), offBefore + 4);
  EXPECT_EQ(live->dsp.eq_cells[0][2].type, lowShelf24);
}

TEST(EqDisable, NothingGoesOffForPassesOrWithoutTheToggle) {
  auto live = linkedShelves();
  DspParams sent = live->dsp;
  live->main.spk_select = 2;
  live->main.eq_select = 0;
  // The toggle is on and the selected cell is in use, so only its low pass type keeps the result
  // at 0.
  EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 0);
  live->main.spk_select = 0;
  live->main.eq_select = 2;
  live->main.eq_edit = 0;
  EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 0);
  live->main.eq_edit = 1;
  // With neq at 10 the valid cells are 0 to 9, so these are the nearest values outside on either
  // side.
  for (int select : {-1, 10}) {
    live->main.eq_select = select;
    EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 0) << select;
  }
  live->main.eq_select = 2;
  live->main.spk_select = 3;  // beyond the loudspeakers in use
  EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 0);
  EXPECT_EQ(std::memcmp(&sent, &live->dsp, sizeof sent), 0);
}

TEST(EqDisable, AnUnlinkedCellGoesOffAlone) {
  auto live = linkedShelves();
  live->main.eq_select = 6;
  DspParams sent = live->dsp;
  EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 1);
  EXPECT_EQ(sent.eq_cells[0][6].type, 0);
  EXPECT_EQ(sent.eq_cells[1][6].type, bell);
}

TEST(EqDisable, MembersBreakingTheTwoSectionRuleStayAsTheyAre) {
  auto live = linkedShelves();
  live->dsp.eq_cells[1][5].type = 0;  // loudspeaker 1 lost its second section
  DspParams sent = live->dsp;
  // The 2 are both sections on loudspeaker 0. The first section on loudspeaker 1 keeps its type
  // although it shares the group.
  EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 2);
  EXPECT_EQ(sent.eq_cells[0][2].type, 0);
  EXPECT_EQ(sent.eq_cells[0][5].type, 0);
  EXPECT_EQ(sent.eq_cells[1][2].type, lowShelf24);

  live = linkedShelves();
  live->dsp.eq_cells[1][2].type = bell;  // a group member of another type
  sent = live->dsp;
  EXPECT_EQ(switchOffDisabledEqCells(sent, *live), 2);
  EXPECT_EQ(sent.eq_cells[1][2].type, bell);
}

}  // namespace
