/*
 * Holds the rules behind a calibration page's controls as free functions over plain settings: what
 * a selection list shows, what a tick or a selection changes, and how lengths and time windows are
 * bounded. Nothing is remembered between calls; results are returned or written into the project
 * structs the caller passes. Sets of speakers, microphones and groups are 64-bit masks in which
 * bit i stands for index i. List ids depend on the number of names, so building a list and reading
 * an id back need the same count.
 */
#include "tuning_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kFirstListGroupItems = 4;    // fewer names: no group entries
constexpr int kGroupsFirstFrom = 21;       // this many names: group entries first
constexpr int kSelectionGroupsMerged = 8;  // groups a selection takes at most
constexpr int kXoCells = 10;               // cells the "Apply XO" rule looks at
constexpr double kLargeOffsetSamples = 192000.0;
constexpr float kMaxIrStopMs = 4000.0f;

// The range test has to come before the shift, because shifting a 64-bit value by a negative
// amount or by 64 or more is undefined. Such bits read as not set.
bool hasBit(uint64_t mask, int bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u) != 0; }

// A name that fills its slot may have no terminating zero; strnlen keeps the read inside the slot.
std::string nameText(const char* slot) { return std::string(slot, strnlen(slot, PROJECT_NAME_SIZE)); }

}  // namespace

const int kEqTypeIsPassFilter[34] = {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Type numbers start at 1, so the table is indexed with type - 1, and a type outside 1 to 34 is
// refused before the lookup.
bool eqTypeIsPassFilter(int32_t type) {
  return type >= 1 && type <= 34 && kEqTypeIsPassFilter[type - 1] != 0;
}

// Names get the ids 1 to count and group g gets count + 1 + g. Groups that are off are left out
// but keep their number, so with 10 names group 2 has id 13 whatever the others do.
std::vector<SelectionListItem> selectionListItems(int count, const char (*names)[PROJECT_NAME_SIZE],
                                                  uint64_t include, const int32_t* groupOn,
                                                  const char (*groupNames)[PROJECT_NAME_SIZE],
                                                  const char* editText) {
  std::vector<SelectionListItem> items;
  auto addGroups = [&] {
    for (int g = 0; g < PROJECT_GROUPS; ++g) {
      if (groupOn[g] == 0) continue;
      char text[PROJECT_NAME_SIZE + 32];
      std::snprintf(text, sizeof text, "-- Select %s --", nameText(groupNames[g]).c_str());
      items.push_back({text, count + 1 + g, false});
    }
    items.push_back({editText, editListItemId(count), false});
  };
  if (count >= kGroupsFirstFrom) addGroups();
  for (int i = 0; i < count; ++i) items.push_back({nameText(names[i]), i + 1, hasBit(include, i)});
  if (count >= kFirstListGroupItems && count < kGroupsFirstFrom) addGroups();
  return items;
}

// Reverses the numbering of selectionListItems: with 10 names, id 13 gives 13 - 10 - 1 = 2. The id
// of a name gives a negative difference and so -1.
int groupOfListItem(int count, int itemId) {
  const int g = itemId - count - 1;
  return g >= 0 && g < PROJECT_GROUPS ? g : -1;
}

// Passes each changed tick on to the speakers with the same nonzero link number in the active link
// set. With links {1, 1, 0}, a stored mask of 0b000 and ticked 0b001, speaker 0 was added and the
// result is 0b011. A set number outside 1 to PROJECT_PRESETS returns the ticks as they are.
uint64_t autoLinkedSpeakers(const MainSettings& main, int count, uint64_t ticked) {
  const int set = main.spk_auto_link_on;
  if (set < 1 || set > PROJECT_PRESETS) return ticked;
  const int32_t* links = main.spk_auto_link[set - 1];
  // spk_include must still hold the ticks from before the change; once the new mask is stored
  // there, no difference is left to pass on.
  const uint64_t changed = ticked ^ main.spk_include;
  const uint64_t added = ticked & ~main.spk_include;
  uint64_t result = ticked;
  count = std::min(count, static_cast<int>(PROJECT_MAX_SPEAKERS));
  for (int i = 0; i < count; ++i) {
    if (links[i] == 0 || !hasBit(changed, i)) continue;
    for (int j = 0; j < count; ++j) {
      if (j == i || links[j] != links[i]) continue;
      if (hasBit(added, i))
        result |= uint64_t{1} << j;
      else
        result &= ~(uint64_t{1} << j);
    }
  }
  return result;
}

// Keeps the edge that was just moved and pulls the other one after it. If start moves from 50 to
// 20 with stop at 150 and a limit of 100, the result is 20 to 120; if start is unchanged, stop
// stays and start follows.
TimeWindow limitTimeWindow(double startBefore, double start, double stop, double limit) {
  if (stop - start > limit) {
    if (start != startBefore)
      stop = start + limit;
    else
      start = stop - limit;
  }
  return {start, stop};
}

// At 48000 Hz the bound is 192000 * 1000 / 48000 = 4000 ms. A rate of zero or less gives 0 instead
// of a division by zero.
double largeOffsetWindowLimitMs(float sampleRateHz) {
  return sampleRateHz > 0.0f ? kLargeOffsetSamples * 1000.0 / sampleRateHz : 0.0;
}

// Joins the speaker groups of selection s in index order and ignores those after the eighth. A
// selection without groups empties spk_include, whereas a microphone group out of range leaves
// mic_include as it was.
void applySelectionIncludes(MainSettings& main, int s) {
  uint64_t speakers = 0;
  int merged = 0;
  for (int g = 0; g < PROJECT_GROUPS && merged < kSelectionGroupsMerged; ++g) {
    if (!hasBit(main.gui_preset_spk_groups[s], g)) continue;
    speakers |= main.spk_group[g];
    ++merged;
  }
  main.spk_include = speakers;
  const int micGroup = main.gui_preset_mic_group[s];
  if (micGroup >= 0 && micGroup < PROJECT_GROUPS) main.mic_include = main.mic_group[micGroup];
}

// A negative reference means none and leaves the microphones alone. With the mean on, the overview
// gets nchan_mic, one past the indices 0 to nchan_mic - 1, and this takes precedence over the
// reference there.
bool applySelectionPositions(ProjectState& working, int s) {
  const MainSettings& main = working.main;
  const int reference = main.gui_preset_ref[s];
  if (reference >= 0) working.time_domain.mic = reference;
  if (main.gui_preset_mean[s] != 0)
    working.overview.mic = working.measurement.nchan_mic;
  else if (reference >= 0)
    working.overview.mic = reference;
  return reference >= 0;
}

// One of two conditions is enough: a speaker outside the subs mask with a nonzero size in the
// working state, or, in the live state, a copy mask that is not empty together with a pass filter
// in the first ten cells of a speaker.
bool applyXoEnabled(const ProjectState& working, const ProjectState& live) {
  const int count = std::min(working.measurement.nchan_spk, static_cast<int32_t>(PROJECT_MAX_SPEAKERS));
  for (int i = 0; i < count; ++i)
    if (!hasBit(working.measurement.subs, i) && working.dsp.spk_size[i] != 0) return true;
  bool copies = false;
  for (uint64_t mask : live.measurement.ch_cp) copies = copies || mask != 0;
  if (!copies) return false;
  const int liveCount = std::min(live.measurement.nchan_spk, static_cast<int32_t>(PROJECT_MAX_SPEAKERS));
  for (int i = 0; i < liveCount; ++i)
    for (int k = 0; k < kXoCells; ++k)
      if (eqTypeIsPassFilter(live.dsp.eq_cells[i][k].type)) return true;
  return false;
}

// The main stop time is set anew, while the stop times of the views are only ever lowered. A
// length of 6000 ms gives a main stop of 4000 and leaves a view at 5000; a length of 3000 brings
// both to 3000.
void setMaxIrLength(ProjectState& working, float lengthMs) {
  working.main.ir_len_max_ms = lengthMs;
  working.main.ir_stop_ms = std::min(lengthMs, kMaxIrStopMs);
  working.time_domain.ir_stop_ms = std::min(working.time_domain.ir_stop_ms, lengthMs);
  working.waterfall.ds_stop_ms = std::min(working.waterfall.ds_stop_ms, lengthMs);
  working.clarity.ir_stop_ms = std::min(working.clarity.ir_stop_ms, lengthMs);
}

const int32_t* viewLegend(const ProjectState& state, int tab) {
  switch (tab) {
    case 0:
      return &state.overview.legend;
    case 1:
      return &state.detail.legend;
    case 2:
      return &state.waterfall.legend;
    case 3:
      return &state.time_domain.legend;
    case 4:
      return &state.clarity.legend;
    case 5:
      return &state.distortion.legend;
    default:
      return nullptr;
  }
}

int32_t* viewLegend(ProjectState& state, int tab) {
  // The cast to const picks the other overload; without it this function would call itself without
  // end.
  return const_cast<int32_t*>(viewLegend(static_cast<const ProjectState&>(state), tab));
}
