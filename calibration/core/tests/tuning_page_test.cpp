// The Tuning page's decisions without widgets: list items, auto-link, the
// time-window rule, speaker-microphone selections, "Apply XO" and the
// "Max IR length" edit.

#include "tuning_page.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

// Every test starts from a project of zero bytes and sets only the fields it needs, so a count,
// mask or switch left alone reads as 0. The memset is valid only while ProjectState stays
// trivially copyable. A member such as std::string would be corrupted by it.
std::unique_ptr<ProjectState> blankProject() {
  auto state = std::make_unique<ProjectState>();
  std::memset(state.get(), 0, sizeof(ProjectState));
  return state;
}

// Names take ids 1 to count, group g takes count + 1 + g and the edit entry count + 29. With three
// names there are no group entries. Between 4 and 20 they follow the names, and from 21 on they
// come first. The rows sit on both sides of each of these two limits.
TEST(TuningPageLists, NamesGroupEntriesAndEditEntryByCount) {
  auto state = blankProject();
  MainSettings& main = state->main;
  MeasurementSettings& m = state->measurement;
  for (int i = 0; i < PROJECT_MAX_MICS; ++i) std::snprintf(m.names_mic[i], PROJECT_NAME_SIZE, "M%d", i + 1);
  main.mic_group_on[0] = main.mic_group_on[2] = 1;
  std::strcpy(main.mic_group_name[0], "Front");
  std::strcpy(main.mic_group_name[2], "Rear");
  const struct {
    int count;
    bool groupsFirst;
    bool withGroups;
  } rows[] = {{3, false, false}, {4, false, true}, {12, false, true},
              {20, false, true}, {21, true, true}, {24, true, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.count);
    // Mask 0x5 has bits 0 and 2 set, so the first and third names are ticked.
    const auto items = selectionListItems(row.count, m.names_mic, 0x5, main.mic_group_on, main.mic_group_name,
                                          "Edit Mic Positions Groups...");
    // This must stop the test on a mismatch, since the checks below index into the list. The extra
    // three are the two groups that are on and the edit entry.
    ASSERT_EQ(items.size(), static_cast<size_t>(row.count + (row.withGroups ? 3 : 0)));
    const size_t firstName = row.groupsFirst ? 3 : 0;
    for (int i = 0; i < row.count; ++i) {
      const auto& item = items[firstName + static_cast<size_t>(i)];
      EXPECT_EQ(item.id, i + 1);
      EXPECT_EQ(item.text, "M" + std::to_string(i + 1));
      EXPECT_EQ(item.ticked, i == 0 || i == 2);
    }
    if (!row.withGroups) continue;
    const size_t firstGroup = row.groupsFirst ? 0 : static_cast<size_t>(row.count);
    EXPECT_EQ(items[firstGroup].text, "-- Select Front --");
    EXPECT_EQ(items[firstGroup].id, row.count + 1);
    EXPECT_EQ(items[firstGroup + 1].text, "-- Select Rear --");
    // The id comes from the group's index, not from its place in the list. Group 1 is off, so
    // group 2 is the second one shown but still has id count + 1 + 2.
    EXPECT_EQ(items[firstGroup + 1].id, row.count + 3);
    EXPECT_EQ(items[firstGroup + 2].text, "Edit Mic Positions Groups...");
    EXPECT_EQ(items[firstGroup + 2].id, row.count + 29);
    EXPECT_EQ(groupOfListItem(row.count, row.count + 3), 2);
    // The id of a name, here the last one, and the id of the edit entry both map to -1, so neither
    // can be taken for a group.
    EXPECT_EQ(groupOfListItem(row.count, row.count), -1);
    EXPECT_EQ(groupOfListItem(row.count, editListItemId(row.count)), -1);
  }
}

TEST(TuningPageLists, AutoLinkTicksAndUnticksTheLinkedLoudspeakers) {
  auto state = blankProject();
  MainSettings& main = state->main;
  // The switch counts link sets from 1, with 0 for off, so 2 selects row 1. Loudspeakers with the
  // same nonzero id in that row are linked: here the first and third share id 5, the second is
  // alone with 7 and the fourth has none.
  main.spk_auto_link_on = 2;
  main.spk_auto_link[1][0] = main.spk_auto_link[1][2] = 5;
  main.spk_auto_link[1][1] = 7;
  main.spk_include = 0x2;  // loudspeaker 2
  // spk_include holds the ticks before the edit and the last argument those after it. Going from
  // 0x2 to 0x3 adds bit 0, and its id 5 brings in bit 2, giving 0x7.
  EXPECT_EQ(autoLinkedSpeakers(main, 4, 0x3), 0x7u) << "ticking 1 ticks 3";
  main.spk_include = 0x7;
  // Going from 0x7 to 0x3 removes bit 2, which takes bit 0 with it and leaves 0x2.
  EXPECT_EQ(autoLinkedSpeakers(main, 4, 0x3), 0x2u) << "unticking 3 unticks 1";
  EXPECT_EQ(autoLinkedSpeakers(main, 4, 0xf), 0xfu) << "loudspeaker 4 has no link";
  main.spk_auto_link_on = 0;
  main.spk_include = 0x2;
  EXPECT_EQ(autoLinkedSpeakers(main, 4, 0x3), 0x3u) << "no link set";
  main.spk_auto_link_on = 1;
  // All ids in this set are 0. If equal zeros counted as a link, ticking the first loudspeaker
  // would tick all four.
  EXPECT_EQ(autoLinkedSpeakers(main, 4, 0x3), 0x3u) << "link set 1 has no ids";
}

// The start before the edit tells which end moved. In the first row it is still -20, so the stop
// moved and is kept, and the start becomes 300 - 300 = 0. In the second the start went from -20 to
// -10, so it is kept and the stop becomes -10 + 300 = 290. The large-offset limit is 192000
// samples at both rates: 4000 ms at 48 kHz and 2000 ms at 96 kHz.
TEST(TuningPageWindows, LongWindowsAreCutAtTheEndThatDidNotMove) {
  const struct {
    double before, start, stop, limit, wantStart, wantStop;
    const char* label;
  } rows[] = {
      {-20, -20, 300, 300, 0, 300, "stop dragged to 300 moves the start to 0"},
      {-20, -10, 300, 300, -10, 290, "start dragged to -10 moves the stop to 290"},
      {-20, -20, 200, 300, -20, 200, "short enough"},
      {0, 0, 4500, largeOffsetWindowLimitMs(48000.0f), 500, 4500, "large offset at 48 kHz"},
      {0, 100, 4500, largeOffsetWindowLimitMs(96000.0f), 100, 2100, "large offset at 96 kHz"},
  };
  for (const auto& row : rows) {
    const TimeWindow w = limitTimeWindow(row.before, row.start, row.stop, row.limit);
    EXPECT_DOUBLE_EQ(w.start, row.wantStart) << row.label;
    EXPECT_DOUBLE_EQ(w.stop, row.wantStop) << row.label;
  }
  EXPECT_DOUBLE_EQ(largeOffsetWindowLimitMs(48000.0f), 4000.0);
  EXPECT_DOUBLE_EQ(largeOffsetWindowLimitMs(96000.0f), 2000.0);
}

TEST(TuningPageSelections, FirstEightGroupsAndAMissingMicGroupKeepsThePositions) {
  auto state = blankProject();
  MainSettings& main = state->main;
  // Each of the first 16 groups holds one loudspeaker of its own, so the resulting mask shows
  // which groups were used: ten are selected, and 0xff means groups 0 to 7.
  for (int g = 0; g < PROJECT_GROUPS; ++g) main.spk_group[g] = uint64_t{1} << (g % 16);
  main.gui_preset_spk_groups[3] = 0x3ff;  // ten groups
  main.mic_group[4] = 0x6;
  main.gui_preset_mic_group[3] = 4;
  main.gui_preset_ref[3] = -1;
  main.mic_include = 0x1;
  applySelectionIncludes(main, 3);
  EXPECT_EQ(main.spk_include, 0xffu);
  EXPECT_EQ(main.mic_include, 0x6u);

  main.gui_preset_mic_group[3] = -1;
  main.mic_include = 0x9;
  applySelectionIncludes(main, 3);
  EXPECT_EQ(main.mic_include, 0x9u) << "no microphone-position group";
}

// The mean is stored as the position one past the last, 4 with four microphones, and in the
// overview it wins over a reference. The time-domain view takes the reference or keeps its
// position. The return value tells whether there is a reference, whatever the mean says.
TEST(TuningPageSelections, ReferenceAndMeanChooseTheViewsPositions) {
  auto state = blankProject();
  state->measurement.nchan_mic = 4;
  const struct {
    int mean, ref, wantOverview, wantTimeDomain;
    bool hasRef;
  } rows[] = {{0, -1, 9, 8, false}, {0, 2, 2, 2, true}, {1, 2, 4, 2, true}, {1, -1, 4, 8, false}};
  for (const auto& row : rows) {
    // 9 and 8 are values that no row can produce from four positions, so a view that was left
    // alone is recognisable. They are set again for each row because the call overwrites them.
    state->overview.mic = 9;
    state->time_domain.mic = 8;
    state->main.gui_preset_mean[0] = row.mean;
    state->main.gui_preset_ref[0] = row.ref;
    EXPECT_EQ(applySelectionPositions(*state, 0), row.hasRef);
    EXPECT_EQ(state->overview.mic, row.wantOverview) << row.mean << " " << row.ref;
    EXPECT_EQ(state->time_domain.mic, row.wantTimeDomain) << row.mean << " " << row.ref;
  }
}

// Loudspeaker sizes are read from the working project, copies and their filter cells from the live
// one. Either condition is enough, so the size set on loudspeaker 1 is cleared before the copies
// are tried.
TEST(TuningPageApplyXo, SmallLoudspeakersOrCopiesWithPassFilters) {
  auto working = blankProject();
  auto live = blankProject();
  working->measurement.nchan_spk = live->measurement.nchan_spk = 4;
  working->measurement.subs = 0x8;
  EXPECT_FALSE(applyXoEnabled(*working, *live)) << "all Large, no copies";
  working->dsp.spk_size[3] = 1;
  EXPECT_FALSE(applyXoEnabled(*working, *live)) << "a small subwoofer does not count";
  working->dsp.spk_size[1] = 2;
  EXPECT_TRUE(applyXoEnabled(*working, *live));
  working->dsp.spk_size[1] = 0;
  live->measurement.ch_cp[2] = 0x3;
  EXPECT_FALSE(applyXoEnabled(*working, *live)) << "copies without pass filters";
  live->dsp.eq_cells[2][10].type = 1;
  EXPECT_FALSE(applyXoEnabled(*working, *live)) << "cell 10 is not looked at";
  for (int type : {1, 2, 18, 34}) {
    live->dsp.eq_cells[2][9].type = type;
    EXPECT_TRUE(applyXoEnabled(*working, *live)) << type;
  }
  // Cell 10 still has type 1 from above, so these rows also show that it cannot stand in for cell
  // 9.
  for (int type : {0, 3, 17, 35, -1}) {
    live->dsp.eq_cells[2][9].type = type;
    EXPECT_FALSE(applyXoEnabled(*working, *live)) << type;
  }
}

// Each stop becomes the smaller of itself and the new length: 300, 400 and 260 drop to 250, while
// 200 stays. The start is not touched.
TEST(TuningPageMaxIrLength, StopsAreHeldWithinTheNewLength) {
  auto state = blankProject();
  state->main.ir_start_ms = -5.0f;
  state->main.ir_stop_ms = 300.0f;
  state->clarity.ir_stop_ms = 400.0f;
  state->time_domain.ir_stop_ms = 200.0f;
  state->waterfall.ds_stop_ms = 260.0f;
  setMaxIrLength(*state, 250.0f);
  EXPECT_EQ(state->main.ir_len_max_ms, 250.0f);
  EXPECT_EQ(state->main.ir_stop_ms, 250.0f);
  EXPECT_EQ(state->main.ir_start_ms, -5.0f);
  EXPECT_EQ(state->clarity.ir_stop_ms, 250.0f);
  EXPECT_EQ(state->time_domain.ir_stop_ms, 200.0f);
  EXPECT_EQ(state->waterfall.ds_stop_ms, 250.0f);
}

}  // namespace
