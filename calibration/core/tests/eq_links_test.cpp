/*
 * Checks how equal EQ cells on different channels are found and numbered as link groups.
 * eqCellsLinkAlike decides whether two cells match, and detectEqLinkGroups writes the group
 * numbers into eq_grps of the record it is given, with 0 for an unlinked cell. The grouping tests
 * place a few cells in an otherwise zeroed record, run the detection with a channel count and a
 * cell count, and read the numbers back.
 */
#include "eq_links.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Placed {
  int channel, cell;
  EqCell eq;
};

// The record starts zeroed, so a cell that is not listed has type 0 and group 0. Should a position
// be listed twice, the later entry wins.
DspParams recordWith(const std::vector<Placed>& cells) {
  DspParams record{};
  for (const Placed& p : cells) record.eq_cells[p.channel][p.cell] = p.eq;
  return record;
}

struct LikeCase {
  const char* label;
  EqCell a, b;
  bool alike;
};

TEST(EqLinks, CompareWhatEachTypeUses) {
  // Each cell gives type, frequency, gain and Q in that order. The comparison is exact: floats
  // near 1000 lie about 0.00006 apart, so 1000.0001f is a different value from 1000 and the last
  // row must not match.
  const LikeCase cases[] = {
      {"bell: Q differs", {5, 1000, 3, 1}, {5, 1000, 3, 2}, false},
      {"bell: all equal", {5, 1000, 3, 1}, {5, 1000, 3, 1}, true},
      {"low pass 12: gain and Q ignored", {1, 80, 3, 1}, {1, 80, -2, 4}, true},
      {"low pass 12: frequency differs", {1, 80, 0, 1}, {1, 81, 0, 1}, false},
      {"all pass 1: frequency only", {7, 500, 1, 1}, {7, 500, 2, 3}, true},
      {"high pass LR 24 B: frequency only", {33, 90, 1, 1}, {33, 90, 0, 5}, true},
      {"low shelf 12: Q ignored", {3, 100, 4, 1}, {3, 100, 4, 9}, true},
      {"low shelf 12: gain differs", {3, 100, 4, 1}, {3, 100, 5, 1}, false},
      {"high shelf 24 B: gain counts", {17, 4000, 2, 1}, {17, 4000, 2.5f, 1}, false},
      {"low shelf with Q: Q counts", {35, 100, 4, 1}, {35, 100, 4, 1.5f}, false},
      {"all pass 2: gain ignored, Q counts", {6, 700, 1, 2}, {6, 700, 9, 2}, true},
      {"high pass with Q: Q differs", {34, 60, 0, 0.7f}, {34, 60, 0, 0.8f}, false},
      {"types differ", {1, 80, 0, 1}, {2, 80, 0, 1}, false},
      {"type beyond the table", {40, 80, 0, 1}, {40, 80, 0, 1}, false},
      {"nearly equal floats", {5, 1000, 3, 1}, {5, 1000.0001f, 3, 1}, false},
  };
  for (const LikeCase& c : cases) EXPECT_EQ(eqCellsLinkAlike(c.a, c.b), c.alike) << c.label;
}

TEST(EqLinks, GroupsAreNumberedInScanOrder) {
  const EqCell bell{5, 1000, 3, 1}, pass{1, 80, 0, 0.7f};
  // The scan takes channels in order and cells within each. The bell at channel 0, cell 0 opens
  // group 1 and takes in channels 1 and 2; the pass at channel 1, cell 0 then opens group 2 with
  // channel 3.
  DspParams record = recordWith({{0, 0, bell}, {1, 4, bell}, {2, 1, bell}, {1, 0, pass}, {3, 2, pass}});
  record.eq_grps[4][0] = 9;   // inside the counts: cleared
  record.eq_grps[6][0] = 7;   // beyond the channels: kept
  record.eq_grps[0][12] = 8;  // beyond the cells: kept
  // Counts of 5 and 10 cover channels 0 to 4 and cells 0 to 9, so a stale number at [4][0] is
  // cleared while [6][0] and [0][12] lie outside.
  detectEqLinkGroups(record, 5, 10);
  EXPECT_EQ(record.eq_grps[0][0], 1);
  EXPECT_EQ(record.eq_grps[1][4], 1);
  EXPECT_EQ(record.eq_grps[2][1], 1);
  EXPECT_EQ(record.eq_grps[1][0], 2);
  EXPECT_EQ(record.eq_grps[3][2], 2);
  EXPECT_EQ(record.eq_grps[4][0], 0);
  EXPECT_EQ(record.eq_grps[6][0], 7);
  EXPECT_EQ(record.eq_grps[0][12], 8);
}

TEST(EqLinks, ACellIsNeverLinkedWithinItsOwnChannel) {
  const EqCell bell{5, 1000, 3, 1};
  DspParams alone = recordWith({{0, 0, bell}, {0, 1, bell}});
  detectEqLinkGroups(alone, 2, 10);
  EXPECT_EQ(alone.eq_grps[0][0], 0);
  EXPECT_EQ(alone.eq_grps[0][1], 0);

  // A third identical cell on a later channel joins the first cell's group;
  // the second cell of channel 0 finds nothing left.
  DspParams three = recordWith({{0, 0, bell}, {0, 1, bell}, {1, 3, bell}});
  detectEqLinkGroups(three, 2, 10);
  EXPECT_EQ(three.eq_grps[0][0], 1);
  EXPECT_EQ(three.eq_grps[1][3], 1);
  EXPECT_EQ(three.eq_grps[0][1], 0);
}

TEST(EqLinks, OffCellsAndCellsBeyondTheCountsStayUnlinked) {
  // The two off cells are equal in every value and sit on different channels, so type 0 alone
  // keeps them unlinked.
  const EqCell off{0, 1000, 0, 1}, bell{5, 1000, 3, 1};
  DspParams record = recordWith({{0, 0, off}, {1, 0, off}, {0, 1, bell}, {2, 1, bell}, {0, 2, bell}});
  detectEqLinkGroups(record, 2, 2);
  EXPECT_EQ(record.eq_grps[0][0], 0);
  EXPECT_EQ(record.eq_grps[1][0], 0);
  EXPECT_EQ(record.eq_grps[0][1], 0);  // its partner lies on channel 2, beyond the count
  EXPECT_EQ(record.eq_grps[0][2], 0);  // cell 2 is beyond the count
}

}  // namespace
