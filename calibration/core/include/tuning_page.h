#pragma once
// What the Tuning page's controls decide, apart from the widgets: the items
// of its loudspeaker and microphone-position lists, the loudspeaker
// auto-link, the time-window rule, the speaker-microphone selections, the
// "Apply XO" enable rule and the "Max IR length" edit.

#include <stdint.h>

#include <string>
#include <vector>

#include "project_state.h"

// 1 for the calibration library's low-pass and high-pass equaliser types
// (codes 1, 2 and 18 to 34), indexed by code - 1.
extern const int kEqTypeIsPassFilter[34];
bool eqTypeIsPassFilter(int32_t type);

// One entry of a selection list: a loudspeaker (microphone position), a
// group entry or the edit entry.
struct SelectionListItem {
  std::string text;  // UTF-8
  int id;
  bool ticked;
};

// The list of `count` names: the names with ids from 1, ticked by `include`;
// with 4 to 20 names the active groups ("-- Select %s --", id count + 1 + g)
// and the edit entry (id count + 29) after them, with 21 or more before them,
// with fewer than 4 neither.
std::vector<SelectionListItem> selectionListItems(int count, const char (*names)[PROJECT_NAME_SIZE],
                                                  uint64_t include, const int32_t* groupOn,
                                                  const char (*groupNames)[PROJECT_NAME_SIZE],
                                                  const char* editText);
// The group a list item id stands for, or -1.
int groupOfListItem(int count, int itemId);
// The edit entry's id.
inline int editListItemId(int count) { return count + 1 + PROJECT_GROUPS; }

// The ticked loudspeakers with the auto-link of link set `spk_auto_link_on`
// applied: a linked loudspeaker that was ticked ticks the others of its link
// id, one that was unticked unticks them.
uint64_t autoLinkedSpeakers(const MainSettings& main, int count, uint64_t ticked);

// The time-window rule: when the start moved (it differs from startBefore)
// a window longer than `limit` is cut at its stop, else at its start.
struct TimeWindow {
  double start;
  double stop;
};
TimeWindow limitTimeWindow(double startBefore, double start, double stop, double limit);
// The longest large-offset window, 192000 samples, in ms.
double largeOffsetWindowLimitMs(float sampleRateHz);

// Selection `s` (0..13): the loudspeakers of its first eight groups become
// the included ones, the members of its microphone-position group the
// included positions (kept when it has none, -1).
void applySelectionIncludes(MainSettings& main, int s);
// Then its reference becomes the Time Domain view's position, and the mean
// or the reference the Overview's. Returns whether it has a reference.
bool applySelectionPositions(ProjectState& working, int s);

// "Apply XO" can act: a non-subwoofer loudspeaker is not Large (working
// copy), or a channel copy is set and a used cell is a pass filter (live).
bool applyXoEnabled(const ProjectState& working, const ProjectState& live);

// "Max IR length" set to `lengthMs`: the main length and stop, and the
// time-domain, decay and clarity stops held within it.
void setMaxIrLength(ProjectState& working, float lengthMs);

// The legend field of a view tab's block (0 Overview .. 5 Distortion), or
// null for another tab.
const int32_t* viewLegend(const ProjectState& state, int tab);
int32_t* viewLegend(ProjectState& state, int tab);  // of a project copy, to edit
