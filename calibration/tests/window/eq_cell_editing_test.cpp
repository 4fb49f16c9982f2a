/*
 * Checks edits to the equaliser cells of a project: moving, adding, copying, pasting, deleting,
 * retyping and unlinking them. A case fills the live project, copies it to the working copy, calls
 * the delegate and compares the working cells, the selection in both copies and the views marked
 * for recomputing. Two relations run through the cases: cells with the same nonzero group number
 * are linked across loudspeakers, and a two-section filter keeps its second section in a partner
 * cell of the next type number, which has group 0. Titles and link queries are read from the live
 * project.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"

namespace {

// A project of four loudspeakers FL, FR, SUB and C with ten cells each; the
// working copy starts as the live one.
class EqCellEditing : public testing::Test {
 protected:
  // Fills only the live project; each editing test copies it into the working copy after adding
  // its own cells.
  void SetUp() override {
    resetProgramState();
    auto& s = programState().live;
    s.measurement.nchan_spk = 4;
    s.dsp.neq = 10;
    const char* names[] = {"FL", "FR", "SUB", "C"};
    for (int ch = 0; ch < 4; ++ch) std::strcpy(s.measurement.names_spk[ch], names[ch]);
    // The starting selection is loudspeaker 3, cell 7. Cases whose edit leaves the selection alone
    // expect exactly these values afterwards.
    s.main.spk_select = 3;
    s.main.eq_select = 7;
    s.main.eq_edit = 1;
  }

  // The views an edit marks for recomputing; an edit that is refused marks none.
  bool viewsMarked() const {
    return delegate.analysisViewDirty(AnalysisTabs::overview) &&
           delegate.analysisViewDirty(AnalysisTabs::decay) &&
           delegate.analysisViewDirty(AnalysisTabs::detail) &&
           delegate.analysisViewDirty(AnalysisTabs::timeDomain) &&
           delegate.analysisViewDirty(AnalysisTabs::clarity) &&
           !delegate.analysisViewDirty(AnalysisTabs::distortion);
  }
  bool noViewMarked() const {
    return !delegate.analysisViewDirty(AnalysisTabs::overview) &&
           !delegate.analysisViewDirty(AnalysisTabs::decay) &&
           !delegate.analysisViewDirty(AnalysisTabs::detail) &&
           !delegate.analysisViewDirty(AnalysisTabs::timeDomain) &&
           !delegate.analysisViewDirty(AnalysisTabs::clarity);
  }

  CALDelegate delegate;
};

// Writes straight into the record, past the delegate's limits and link handling. A cell is given
// as type, frequency in Hz, gain in dB and Q; group 0 means unlinked.
void put(ProjectState& s, int channel, int cell, EqCell value, int32_t group = 0) {
  s.dsp.eq_cells[channel][cell] = value;
  s.dsp.eq_grps[channel][cell] = group;
}

// A Bell at 1 kHz linked in FL (cell 0), FR (cell 3) and SUB (cell 1).
void linkedBell(ProjectState& s) {
  put(s, 0, 0, {5, 1000, 3, 2}, 1);
  put(s, 1, 3, {5, 1000, 3, 2}, 1);
  put(s, 2, 1, {5, 1000, 3, 2}, 1);
}

// "Low Shelving (18dB/oct)" at 100 Hz linked in FL and FR, with partners.
void linkedShelfWithPartners(ProjectState& s) {
  // Only the type 9 cells carry group 2. The partners have group 0 and a Q of their own, so the
  // cases can show what reaches them by way of their main cell.
  put(s, 0, 0, {9, 100, 6, 1}, 2);
  put(s, 0, 4, {10, 100, 6, 0.5f});
  put(s, 1, 2, {9, 100, 6, 1}, 2);
  put(s, 1, 5, {10, 100, 6, 0.5f});
}

bool cellIs(const DspParams& d, int channel, int cell, EqCell expected, int32_t group) {
  const EqCell& c = d.eq_cells[channel][cell];
  return c.type == expected.type && c.freq == expected.freq && c.gain == expected.gain &&
         c.qfct == expected.qfct && d.eq_grps[channel][cell] == group;
}

// The setup writes to the live project before it is copied, the edit runs on the delegate, and the
// check is skipped for cases with channel -2, where the whole record must stay unchanged instead.
struct EditCase {
  const char* label;
  std::function<void(ProjectState&)> setup;
  std::function<void(CALDelegate&)> edit;
  // The working record after the edit, and the current cell (channel, cell)
  // or none ({-2, -2}: unchanged, nothing notified).
  std::function<void(const DspParams&)> check;
  int channel, cell;
};

const EditCase editCases[] = {
    {"a move is clamped to 24000 Hz and -20 dB",
     [](ProjectState& s) {
       put(s, 0, 2, {5, 1000, 3, 2});
     },
     [](CALDelegate& d) { d.setEqFreqGain(0, 2, true, 30000, -35); },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 0, 2, {5, 24000, -20, 2}, 0));
     },
     0, 2},
    {"a move to +35 dB stores +20 dB, not a number 20 Hz",
     [](ProjectState& s) {
       put(s, 0, 2, {5, 1000, 3, 2});
     },
     [](CALDelegate& d) { d.setEqFreqGain(0, 2, true, NAN, 35); },
     [](const DspParams& w) {
       // Not a number compares false with both limits, so it needs a defined result: the low end
       // of the range, 20 Hz.
       EXPECT_TRUE(cellIs(w, 0, 2, {5, 20, 20, 2}, 0));
     },
     0, 2},
    {"moving a linked Bell moves all three", linkedBell,
     [](CALDelegate& d) { d.setEqFreqGain(1, 3, true, 500, -2); },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 0, 0, {5, 500, -2, 2}, 1));
       EXPECT_TRUE(cellIs(w, 1, 3, {5, 500, -2, 2}, 1));
       EXPECT_TRUE(cellIs(w, 2, 1, {5, 500, -2, 2}, 1));
     },
     1, 3},
    {"moving a linked two-section shelf moves the partners", linkedShelfWithPartners,
     [](CALDelegate& d) { d.setEqFreqGain(0, 0, true, 150, 4); },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 0, 0, {9, 150, 4, 1}, 2));
       // A partner takes over frequency and gain, but keeps its own Q of 0.5.
       EXPECT_TRUE(cellIs(w, 0, 4, {10, 150, 4, 0.5f}, 0));
       EXPECT_TRUE(cellIs(w, 1, 2, {9, 150, 4, 1}, 2));
       EXPECT_TRUE(cellIs(w, 1, 5, {10, 150, 4, 0.5f}, 0));
     },
     0, 0},
    {"Q goes to the group members, not the partners", linkedShelfWithPartners,
     [](CALDelegate& d) { d.setEqQ(1, 2, true, 3); },
     [](const DspParams& w) {
       EXPECT_EQ(w.eq_cells[0][0].qfct, 3);
       EXPECT_EQ(w.eq_cells[1][2].qfct, 3);
       EXPECT_EQ(w.eq_cells[0][4].qfct, 0.5f);
       EXPECT_EQ(w.eq_cells[1][5].qfct, 0.5f);
     },
     1, 2},
    {"a linked Bell becoming Low Pass (24dB/oct) gets type 23 partners",
     [](ProjectState& s) {
       linkedBell(s);
       put(s, 0, 1, {5, 80, 1, 1});  // FL's first free cell is 2
     },
     [](CALDelegate& d) { d.changeEqType(0, 22, 0); },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 0, 0, {22, 1000, 3, 2}, 1));
       EXPECT_TRUE(cellIs(w, 1, 3, {22, 1000, 3, 2}, 1));
       EXPECT_TRUE(cellIs(w, 2, 1, {22, 1000, 3, 2}, 1));
       // Each partner goes into the first free cell of its own loudspeaker: FL has cells 0 and 1
       // in use and takes 2, while FR and SUB still have cell 0 free.
       EXPECT_TRUE(cellIs(w, 0, 2, {23, 1000, 3, 2}, 0));
       EXPECT_TRUE(cellIs(w, 1, 0, {23, 1000, 3, 2}, 0));
       EXPECT_TRUE(cellIs(w, 2, 0, {23, 1000, 3, 2}, 0));
     },
     0, 0},
    {"back to Bell, the partners turn Off",
     [](ProjectState& s) {
       put(s, 0, 0, {22, 1000, 3, 2}, 1);
       put(s, 0, 1, {23, 1000, 3, 2});
       put(s, 1, 3, {22, 1000, 3, 2}, 1);
       put(s, 1, 0, {23, 1000, 3, 2});
     },
     [](CALDelegate& d) { d.changeEqType(1, 5, 3); },
     [](const DspParams& w) {
       EXPECT_EQ(w.eq_cells[0][0].type, 5);
       EXPECT_EQ(w.eq_cells[1][3].type, 5);
       EXPECT_EQ(w.eq_cells[0][1].type, 0);
       EXPECT_EQ(w.eq_cells[1][0].type, 0);
     },
     1, 3},
    {"Low Pass (24dB/oct) to (18dB/oct) turns 23 into 21 in place",
     [](ProjectState& s) {
       put(s, 2, 4, {22, 90, 0, 2});
       put(s, 2, 6, {23, 90, 0, 2});
     },
     [](CALDelegate& d) { d.changeEqType(2, 20, 4); },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 2, 4, {20, 90, 0, 2}, 0));
       EXPECT_TRUE(cellIs(w, 2, 6, {21, 90, 0, 2}, 0));
     },
     2, 4},
    {"a two-section cell needs two free cells",
     [](ProjectState& s) {
       // Cells 0 to 8 are in use, so only cell 9 is free; type 9 would also need room for its type
       // 10 partner, and half a filter must not be stored.
       for (int k = 0; k < 9; ++k) put(s, 3, k, {5, 100.0f + k, 0, 1});
     },
     [](CALDelegate& d) { d.addEq(3, 9, 1.0f); }, [](const DspParams&) {}, -2, -2},
    {"with two free cells it fills them, the partner second",
     [](ProjectState& s) {
       for (int k = 0; k < 10; ++k)
         if (k != 4 && k != 8) put(s, 3, k, {5, 100.0f + k, 0, 1});
     },
     [](CALDelegate& d) { d.addEq(3, 9, 1.0f); },
     [](const DspParams& w) {
       // The main cell takes the lower free place, 4, and its partner takes 8. The given 1.0 is in
       // kHz and becomes 1000 Hz; gain starts at 0 and Q at 2.
       EXPECT_TRUE(cellIs(w, 3, 4, {9, 1000, 0, 2}, 0));
       EXPECT_TRUE(cellIs(w, 3, 8, {10, 1000, 0, 2}, 0));
     },
     3, 4},
    {"a cell added at 0.01 kHz lies at 20 Hz", [](ProjectState&) {},
     [](CALDelegate& d) { d.addEq(1, 5, 0.01f); },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 1, 0, {5, 20, 0, 2}, 0));
     },
     1, 0},
    {"a cell added at 30 kHz lies at 30000 Hz", [](ProjectState&) {},
     [](CALDelegate& d) { d.addEq(1, 5, 30.0f); },
     [](const DspParams& w) {
       // Adding does not stop at the 24000 Hz that limit a move.
       EXPECT_TRUE(cellIs(w, 1, 0, {5, 30000, 0, 2}, 0));
     },
     1, 0},
    {"auto-linked loudspeakers get copies with the smallest free group number",
     [](ProjectState& s) {
       s.main.spk_auto_link_on = 2;
       // Row 1 of the link table joins FL, FR and C. The groups in use are 1, 2 and 4, the last
       // one on two loudspeakers, so the new cells get 3.
       s.main.spk_auto_link[1][0] = s.main.spk_auto_link[1][1] = s.main.spk_auto_link[1][3] = 1;
       put(s, 2, 0, {5, 50, 0, 1}, 1);
       put(s, 2, 1, {5, 60, 0, 1}, 2);
       put(s, 2, 2, {5, 70, 0, 1}, 4);
       put(s, 1, 0, {5, 80, 0, 1}, 4);
     },
     [](CALDelegate& d) { d.addEq(0, 5, 0.4f); },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 0, 0, {5, 400, 0, 2}, 3));
       // FR's cell 0 is taken, so its copy goes to cell 1.
       EXPECT_TRUE(cellIs(w, 1, 1, {5, 400, 0, 2}, 3));
       EXPECT_TRUE(cellIs(w, 3, 0, {5, 400, 0, 2}, 3));
       // Cell 3 is SUB's first free one, where a copy would have landed.
       EXPECT_EQ(w.eq_cells[2][3].type, 0);  // SUB is in another link
     },
     0, 0},
    {"copying a two-section cell into a loudspeaker with one free cell does nothing",
     [](ProjectState& s) {
       put(s, 0, 0, {11, 100, 6, 1});
       put(s, 0, 1, {12, 100, 6, 1});
       for (int k = 0; k < 9; ++k) put(s, 1, k, {5, 100.0f + k, 0, 1});
     },
     [](CALDelegate& d) { d.copyEqToChannel(0, 0, 1); }, [](const DspParams&) {}, -2, -2},
    {"copying an unlinked cell while groups 1, 2 and 4 exist links both as 3",
     [](ProjectState& s) {
       put(s, 2, 0, {5, 50, 0, 1}, 1);
       put(s, 2, 1, {5, 60, 0, 1}, 2);
       put(s, 2, 2, {5, 70, 0, 1}, 4);
       put(s, 0, 5, {5, 700, 2, 3});
       put(s, 3, 0, {5, 90, 0, 1});
     },
     [](CALDelegate& d) { d.copyEqToChannel(0, 5, 3); },
     [](const DspParams& w) {
       // The source gets the new number too, since a link needs both cells; C's cell 0 is in use,
       // so the copy lands in cell 1.
       EXPECT_TRUE(cellIs(w, 0, 5, {5, 700, 2, 3}, 3));
       EXPECT_TRUE(cellIs(w, 3, 1, {5, 700, 2, 3}, 3));
     },
     3, 7},  // the current cell stays
    {"deleting a linked cell deletes it and its partners everywhere and selects nothing",
     [](ProjectState& s) {
       put(s, 0, 0, {22, 1000, 3, 2}, 1);
       put(s, 0, 1, {23, 1000, 3, 2});
       put(s, 1, 3, {22, 1000, 3, 2}, 1);
       put(s, 1, 0, {23, 1000, 3, 2});
     },
     [](CALDelegate& d) { d.deleteEq(1, 3); },
     [](const DspParams& w) {
       for (auto [ch, k] : {std::pair{0, 0}, {0, 1}, {1, 3}, {1, 0}}) {
         EXPECT_EQ(w.eq_cells[ch][k].type, 0);
         EXPECT_EQ(w.eq_grps[ch][k], 0);
       }
     },
     1, -1},
    {"pasting a copied High Pass (24dB/oct) needs two free cells",
     [](ProjectState& s) {
       for (int k = 0; k < 9; ++k) put(s, 2, k, {5, 100.0f + k, 0, 1});
     },
     [](CALDelegate& d) {
       // Set here and not in the setup, because the runner empties the clipboard after the setup
       // has run. The count of 2 stands for the sections of the copied filter, of which only the
       // first is held.
       internals(d).eqClipboard = {30, 80, 0, 1};
       internals(d).eqClipboardCount = 2;
       d.pasteEq(2);
     },
     [](const DspParams&) {}, -2, -2},
    {"pasting a High Pass (24dB/oct) recreates its type 31 partner",
     [](ProjectState& s) {
       put(s, 2, 0, {5, 100, 0, 1}, 6);
     },
     [](CALDelegate& d) {
       internals(d).eqClipboard = {30, 80, 0, 1};
       internals(d).eqClipboardCount = 2;
       d.pasteEq(2);
     },
     [](const DspParams& w) {
       EXPECT_TRUE(cellIs(w, 2, 1, {30, 80, 0, 1}, 0));
       // Rebuilt from the one cell on the clipboard, with the type raised by one.
       EXPECT_TRUE(cellIs(w, 2, 2, {31, 80, 0, 1}, 0));
     },
     2, 1},
    {"unlinking one of a two-member group leaves both unlinked",
     [](ProjectState& s) {
       put(s, 0, 0, {5, 300, 1, 1}, 5);
       put(s, 3, 2, {5, 300, 1, 1}, 5);
     },
     [](CALDelegate& d) { d.unlinkEq(0, 0); },
     [](const DspParams& w) {
       EXPECT_EQ(w.eq_grps[0][0], 0);
       // A group of one would link nothing, so the last member loses its number as well.
       EXPECT_EQ(w.eq_grps[3][2], 0);
       // The edit has to reach the live project too.
       EXPECT_EQ(programState().live.dsp.eq_grps[3][2], 0);
     },
     3, 7},
    {"negative indices are refused", linkedBell,
     [](CALDelegate& d) {
       // Each of the nine calls gets a negative loudspeaker or cell index, which would reach
       // outside the tables if used.
       d.setEqFreqGain(-1, 0, true, 100, 1);
       d.setEqQ(0, -1, true, 1);
       d.changeEqType(-1, 5, 0);
       d.deleteEq(0, -1);
       d.addEq(-1, 5, 1);
       d.copyEqToChannel(-1, 0, 1);
       d.pasteEq(-1);
       d.unlinkEq(-1, 0);
       d.unlinkEqGroup(0, -1);
     },
     [](const DspParams&) {}, -2, -2},
};

TEST_F(EqCellEditing, EditsFollowTheLinksAndPartners) {
  for (const auto& c : editCases) {
    SCOPED_TRACE(c.label);
    resetProgramState();
    SetUp();
    // The delegate is shared by the cases, so marks left by the case before have to be cleared.
    internals(delegate).overviewDirty = internals(delegate).decayDirty = internals(delegate).detailDirty =
        internals(delegate).timeDomainDirty = internals(delegate).clarityDirty = false;
    c.setup(programState().live);
    internals(delegate).workingState = programState().live;
    internals(delegate).eqClipboardCount = 0;
    const DspParams before = internals(delegate).workingState.dsp;

    c.edit(delegate);
    const auto& w = internals(delegate).workingState;
    if (c.channel == -2) {
      EXPECT_EQ(std::memcmp(&before, &w.dsp, sizeof before), 0) << "changed";
      EXPECT_TRUE(noViewMarked());
      EXPECT_EQ(w.main.eq_select, 7);
      continue;
    }
    c.check(w.dsp);
    for (const MainSettings* main :
         std::initializer_list<const MainSettings*>{&w.main, &programState().live.main}) {
      EXPECT_EQ(main->spk_select, c.channel);
      EXPECT_EQ(main->eq_select, c.cell);
      // The edit flag stays set only if the selection is still the starting one; moving the
      // selection clears it.
      EXPECT_EQ(main->eq_edit, c.channel == 3 && c.cell == 7 ? 1 : 0);
    }
    EXPECT_TRUE(viewsMarked());
  }
}

TEST_F(EqCellEditing, OnlyMovesQAndTypeChangesWaitForTheComparison) {
  linkedBell(programState().live);
  put(programState().live, 3, 0, {5, 200, 1, 1});
  internals(delegate).workingState = programState().live;
  // While the comparison is active, the three calls that change an existing cell are refused;
  // copying, deleting and adding still work.
  internals(delegate).comparisonActive = true;
  const DspParams before = internals(delegate).workingState.dsp;
  delegate.setEqFreqGain(0, 0, true, 200, 1);
  delegate.setEqQ(0, 0, true, 4);
  // The arguments are loudspeaker, new type and cell, in this order, unlike setEqQ, which takes
  // the cell second.
  delegate.changeEqType(0, 3, 0);
  EXPECT_EQ(std::memcmp(&before, &internals(delegate).workingState.dsp, sizeof before), 0);
  EXPECT_TRUE(noViewMarked());

  delegate.copyEqToChannel(3, 0, 1);
  EXPECT_EQ(internals(delegate).workingState.dsp.eq_cells[1][0].type, 5);
  delegate.deleteEq(0, 0);
  EXPECT_EQ(internals(delegate).workingState.dsp.eq_cells[0][0].type, 0);
  delegate.addEq(2, 5, 1.0f);
  EXPECT_EQ(internals(delegate).workingState.dsp.eq_cells[2][0].type, 5);
  EXPECT_TRUE(viewsMarked());
}

TEST_F(EqCellEditing, AMoveWithoutNotifyMarksNoView) {
  put(programState().live, 0, 0, {5, 1000, 3, 2});
  internals(delegate).workingState = programState().live;
  delegate.setEqFreqGain(0, 0, false, 500, 1);
  delegate.setEqQ(0, 0, false, 4);
  EXPECT_TRUE(cellIs(internals(delegate).workingState.dsp, 0, 0, {5, 500, 1, 4}, 0));
  EXPECT_TRUE(noViewMarked());
  delegate.setEqQ(0, 0, true, 1);
  EXPECT_TRUE(viewsMarked());
}

TEST_F(EqCellEditing, TitlesNameTheTypeAndTheLinkedLoudspeakers) {
  linkedBell(programState().live);
  put(programState().live, 3, 4, {5, 200, 1, 1});
  EXPECT_STREQ(CALDelegate::getEqTitle(3, 4), "Bell C");
  EXPECT_STREQ(CALDelegate::getEqTitle(2, 1), "Bell FL FR SUB");
  // An empty cell has no title: the result is null, not an empty string.
  EXPECT_EQ(CALDelegate::getEqTitle(3, 5), nullptr);
  EXPECT_TRUE(CALDelegate::isEqUnlinked(3, 4));
  EXPECT_FALSE(CALDelegate::isEqUnlinked(2, 1));
  EXPECT_FALSE(CALDelegate::isEqLinkedToAll(2, 1));
  EXPECT_EQ(CALDelegate::isEqLinkedTo(2, 1, 0), 1);
  // Asked about its own loudspeaker, the answer is -1, which a plain truth test would take for
  // linked.
  EXPECT_EQ(CALDelegate::isEqLinkedTo(2, 1, 2), -1);
  EXPECT_EQ(CALDelegate::isEqLinkedTo(2, 1, 3), 0);
  // C was the only loudspeaker of the four without a member of group 1.
  put(programState().live, 3, 0, {5, 1000, 3, 2}, 1);
  EXPECT_TRUE(CALDelegate::isEqLinkedToAll(2, 1));
}

}  // namespace
