/*
 * Looks up, edits and draws the equaliser cells of the loudspeakers. A cell of type 0 is free, and
 * cells with the same group number above 0 are linked and edited together. Some filters need two
 * sections: a second cell on the same channel with the next type and the same frequency and gain.
 * Most edits read links, partners and free cells from the live state and write only to the working
 * copy, so the live state must catch up before an edit that depends on the last one. The two
 * unlink functions change both.
 */
#include "eq_cells.h"

#include <errno.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace {

constexpr int maxNameChars = PROJECT_NAME_SIZE - 1;

bool isValidType(int32_t type) { return type >= 0 && type < CAL_EQ_TYPE_COUNT; }

// Every cell in use, channels first, then cells.
template <typename Visit>
void forEachCellInUse(const ProjectState& state, Visit&& visit) {
  const int channels = eqChannelsInUse(state), cells = eqCellsInUse(state.dsp);
  for (int ch = 0; ch < channels; ++ch)
    for (int k = 0; k < cells; ++k) visit(ch, k);
}

// A result of 1 marks a group with a single member left, and 0 a number that is free.
int cellsCarrying(const ProjectState& state, int32_t group) {
  int count = 0;
  forEachCellInUse(state, [&](int ch, int k) { count += state.dsp.eq_grps[ch][k] == group ? 1 : 0; });
  return count;
}

// Appends at most maxChars characters of text, keeping room for the zero.
void appendBounded(char* out, size_t size, size_t& length, const char* text, size_t maxChars) {
  // The length stays at most size - 1, so the subtraction cannot wrap. Text that does not fit is
  // cut.
  const size_t n = std::min({strnlen(text, maxChars), size - 1 - length});
  std::memcpy(out + length, text, n);
  length += n;
  out[length] = '\0';
}

}  // namespace

// ==== Types ====

bool isFirstSectionEqType(int32_t type) {
  // The second section of each type listed here is the type plus 1, so 9 pairs with 10 and 32 with
  // 33. Nearly every edit below relies on that step.
  switch (type) {
    case 9:
    case 11:
    case 14:
    case 16:
    case 20:
    case 22:
    case 24:
    case 28:
    case 30:
    case 32:
      return true;
    default:
      return false;
  }
}

bool isPassEqType(int32_t type) { return type == 1 || type == 2 || (type >= 18 && type <= 34); }

// ==== Lookups ====

int eqChannelsInUse(const ProjectState& state) {
  return std::clamp(static_cast<int>(state.measurement.nchan_spk), 0, static_cast<int>(DSP_MAX_CHANNELS));
}

int eqCellsInUse(const DspParams& dsp) {
  // The stored count is limited to the array, so a negative or too large value cannot lead a loop
  // outside it.
  return std::clamp(static_cast<int>(dsp.neq), 0, static_cast<int>(DSP_MAX_EQ_CELLS));
}

bool isEqCellInUse(const ProjectState& state, int channel, int cell) {
  return channel >= 0 && channel < eqChannelsInUse(state) && cell >= 0 && cell < eqCellsInUse(state.dsp);
}

int freeEqCellCount(const DspParams& dsp, int channel) {
  if (channel < 0 || channel >= DSP_MAX_CHANNELS) return 0;
  const int cells = eqCellsInUse(dsp);
  return static_cast<int>(std::count_if(dsp.eq_cells[channel], dsp.eq_cells[channel] + cells,
                                        [](const EqCell& c) { return c.type == 0; }));
}

// Callers that need two cells pass the first result as skip to get the second. If the first search
// found nothing, its -1 skips no cell and the second search fails too.
int firstFreeEqCell(const DspParams& dsp, int channel, int skip) {
  if (channel < 0 || channel >= DSP_MAX_CHANNELS) return -1;
  const int cells = eqCellsInUse(dsp);
  for (int k = 0; k < cells; ++k)
    if (k != skip && dsp.eq_cells[channel][k].type == 0) return k;
  return -1;
}

// Searches only from a first section to its second; for any other type it returns -1. The exact
// comparison works because the edits write the same frequency and gain to both sections.
int eqPartnerCell(const DspParams& dsp, int channel, int cell) {
  if (channel < 0 || channel >= DSP_MAX_CHANNELS || cell < 0 || cell >= DSP_MAX_EQ_CELLS) return -1;
  const EqCell& first = dsp.eq_cells[channel][cell];
  if (!isFirstSectionEqType(first.type)) return -1;
  const int cells = eqCellsInUse(dsp);
  for (int k = 0; k < cells; ++k) {
    const EqCell& c = dsp.eq_cells[channel][k];
    if (k != cell && c.type == first.type + 1 && c.freq == first.freq && c.gain == first.gain) return k;
  }
  return -1;
}

// An unlinked cell gives a list of just itself, and a cell not in use an empty one. Callers can
// therefore treat single and linked cells alike. Second sections are not searched for here;
// callers find them with eqPartnerCell.
EqGroupList eqGroupList(const ProjectState& state, int channel, int cell) {
  EqGroupList list{};
  if (!isEqCellInUse(state, channel, cell)) return list;
  const int32_t group = state.dsp.eq_grps[channel][cell];
  if (group == 0) {
    list.cells[list.count++] = {channel, cell};
    return list;
  }
  forEachCellInUse(state, [&](int ch, int k) {
    if (state.dsp.eq_grps[ch][k] == group) list.cells[list.count++] = {ch, k};
  });
  return list;
}

// On the cell's own channel the answer is the cell itself, even if the group has another member
// there. On other channels the first member counts.
int eqGroupMemberIn(const ProjectState& state, int channel, int cell, int other) {
  if (!isEqCellInUse(state, channel, cell)) return -1;
  if (other == channel) return cell;
  const auto list = eqGroupList(state, channel, cell);
  for (int i = 0; i < list.count; ++i)
    if (list.cells[i].channel == other) return list.cells[i].cell;
  return -1;
}

// Gives the lowest free number: with groups 1, 2 and 4 in use the result is 3.
int32_t unusedEqGroupNumber(const ProjectState& state) {
  // Fewer cells than numbers up to their count plus one: the search ends.
  for (int32_t n = 1;; ++n)
    if (cellsCarrying(state, n) == 0) return n;
}

ActiveEqCells activeEqCells(const ProjectState& state) {
  ActiveEqCells active{};
  const int channel = state.main.spk_select;
  if (channel < 0 || channel >= DSP_MAX_CHANNELS) return active;
  const int cells = eqCellsInUse(state.dsp);
  for (int k = 0; k < cells; ++k) {
    if (state.dsp.eq_cells[channel][k].type == 0) continue;
    // Each entry holds the cell number, whether it is the selected cell and whether it is linked.
    active.cells[active.count++] = {k, k == state.main.eq_select, state.dsp.eq_grps[channel][k] != 0};
  }
  return active;
}

// ==== Queries ====

bool canCopyEqCell(const ProjectState& state, int channel, int cell) {
  if (channel < 0 || cell < 0 || channel >= DSP_MAX_CHANNELS || cell >= DSP_MAX_EQ_CELLS) return false;
  // A filter of two sections can be copied only if the channel has room for both.
  const int needed = isFirstSectionEqType(state.dsp.eq_cells[channel][cell].type) ? 2 : 1;
  return freeEqCellCount(state.dsp, channel) >= needed;
}

// Returns -1 for the cell's own channel, 1 for a channel with a linked cell and 0 otherwise.
int eqCellLinkedTo(const ProjectState& state, int channel, int cell, int other) {
  if (!isEqCellInUse(state, channel, cell)) return 0;
  if (other == channel) return -1;
  if (state.dsp.eq_grps[channel][cell] == 0) return 0;
  return eqGroupMemberIn(state, channel, cell, other) >= 0 ? 1 : 0;
}

// Counts channels and not cells, so two members on one channel add only 1.
int eqLinkedChannelCount(const ProjectState& state, int channel, int cell) {
  if (!isEqCellInUse(state, channel, cell) || state.dsp.eq_grps[channel][cell] == 0) return 0;
  int count = 0;
  for (int other = 0; other < eqChannelsInUse(state); ++other)
    count += other != channel && eqGroupMemberIn(state, channel, cell, other) >= 0 ? 1 : 0;
  return count;
}

// Builds the type name followed by the loudspeaker name of each group member, separated by spaces.
// If the title buffer is usable, it holds an empty string whenever the result is false.
bool eqCellTitle(const ProjectState& state, int channel, int cell, char* title, size_t size) {
  if (title == nullptr || size == 0) return false;
  title[0] = '\0';
  if (!isEqCellInUse(state, channel, cell)) return false;
  const int32_t type = state.dsp.eq_cells[channel][cell].type;
  if (type == 0 || !isValidType(type)) return false;

  size_t length = 0;
  appendBounded(title, size, length, kCalEqTypeNames[type], size);
  const auto members = eqGroupList(state, channel, cell);
  for (int i = 0; i < members.count; ++i) {
    appendBounded(title, size, length, " ", 1);
    appendBounded(title, size, length, state.measurement.names_spk[members.cells[i].channel], maxNameChars);
  }
  return true;
}

// ==== Editing ====

bool moveEqCell(const ProjectState& live, DspParams& working, int channel, int cell, float freq_Hz,
                float gain_dB) {
  if (!isEqCellInUse(live, channel, cell)) return false;
  // std::clamp would let a NaN through, so it is replaced first: by 20 Hz here and by 0 dB for the
  // gain.
  const float f = std::isnan(freq_Hz) ? 20.0f : std::clamp(freq_Hz, 20.0f, 24000.0f);
  const float g = std::isnan(gain_dB) ? 0.0f : std::clamp(gain_dB, -20.0f, 20.0f);
  auto move = [&](int ch, int k) {
    working.eq_cells[ch][k].freq = f;
    working.eq_cells[ch][k].gain = g;
  };
  move(channel, cell);
  const auto members = eqGroupList(live, channel, cell);
  const bool twoSections = isFirstSectionEqType(live.dsp.eq_cells[channel][cell].type);
  for (int i = 0; i < members.count; ++i) {
    const auto m = members.cells[i];
    move(m.channel, m.cell);
    // The partner is looked up in the live state, where both sections still have their old
    // frequency and gain. In the working copy the first section has already moved, so the match
    // would fail.
    const int partner = twoSections ? eqPartnerCell(live.dsp, m.channel, m.cell) : -1;
    if (partner >= 0) move(m.channel, partner);
  }
  return true;
}

// Sets the Q of the cell and its linked cells only. Since Q plays no part in matching partners, a
// second section keeps its own value and the pair stays intact.
bool setEqCellQ(const ProjectState& live, DspParams& working, int channel, int cell, float q) {
  if (!isEqCellInUse(live, channel, cell)) return false;
  working.eq_cells[channel][cell].qfct = q;
  const auto members = eqGroupList(live, channel, cell);
  for (int i = 0; i < members.count; ++i)
    working.eq_cells[members.cells[i].channel][members.cells[i].cell].qfct = q;
  return true;
}

// Handles the second sections along with the type. From 9 to 11 the partner goes from 10 to 12,
// from 9 to 1 it is turned off, and from 1 to 9 a free cell becomes a new partner of type 10.
// Linked cells change in the same way on their channels.
bool changeEqCellType(const ProjectState& live, DspParams& working, int channel, int cell, int32_t type) {
  if (!isEqCellInUse(live, channel, cell) || !isValidType(type)) return false;
  const bool wasTwoSections = isFirstSectionEqType(live.dsp.eq_cells[channel][cell].type);
  const bool becomesTwoSections = isFirstSectionEqType(type);
  const auto members = eqGroupList(live, channel, cell);
  const bool newPartners = !wasTwoSections && becomesTwoSections;
  if (newPartners) {
    // Every member needs a free cell for its partner, or nothing changes.
    for (int i = 0; i < members.count; ++i)
      if (firstFreeEqCell(live.dsp, members.cells[i].channel, members.cells[i].cell) < 0) return false;
  }

  if (wasTwoSections) {
    for (int i = 0; i < members.count; ++i) {
      const int partner = eqPartnerCell(live.dsp, members.cells[i].channel, members.cells[i].cell);
      if (partner >= 0)
        working.eq_cells[members.cells[i].channel][partner].type = becomesTwoSections ? type + 1 : 0;
    }
  }
  working.eq_cells[channel][cell].type = type;
  for (int i = 0; i < members.count; ++i)
    working.eq_cells[members.cells[i].channel][members.cells[i].cell].type = type;
  if (newPartners) {
    // The values come from the working copy, so a frequency, gain or Q changed there but not yet
    // live reaches the new partner as well.
    const EqCell& edited = working.eq_cells[channel][cell];
    for (int i = 0; i < members.count; ++i) {
      const int ch = members.cells[i].channel;
      working.eq_cells[ch][firstFreeEqCell(live.dsp, ch, members.cells[i].cell)] = {type + 1, edited.freq,
                                                                                    edited.gain, edited.qfct};
    }
  }
  return true;
}

// Deletes the whole group, not just the given cell, together with the second sections. Clearing
// the group numbers matters because a free cell that kept one would still count as a member.
bool deleteEqCell(const ProjectState& live, DspParams& working, int channel, int cell) {
  if (!isEqCellInUse(live, channel, cell)) return false;
  auto turnOff = [&](int ch, int k) {
    working.eq_cells[ch][k].type = 0;
    working.eq_grps[ch][k] = 0;
  };
  const auto members = eqGroupList(live, channel, cell);
  if (isFirstSectionEqType(live.dsp.eq_cells[channel][cell].type)) {
    for (int i = 0; i < members.count; ++i) {
      const int partner = eqPartnerCell(live.dsp, members.cells[i].channel, members.cells[i].cell);
      if (partner >= 0) turnOff(members.cells[i].channel, partner);
    }
  }
  for (int i = 0; i < members.count; ++i) turnOff(members.cells[i].channel, members.cells[i].cell);
  return true;
}

int addEqCell(const ProjectState& live, DspParams& working, int channel, int32_t type, float freq_kHz) {
  // Type 0 is a valid type elsewhere but cannot be added, since it marks a free cell.
  if (channel < 0 || channel >= eqChannelsInUse(live) || type < 1 || !isValidType(type)) return -1;
  const int first = firstFreeEqCell(live.dsp, channel);
  const int second = firstFreeEqCell(live.dsp, channel, first);
  const bool twoSections = isFirstSectionEqType(type);
  if (first < 0 || (twoSections && second < 0)) return -1;
  float f = 1000.0f * freq_kHz;
  // Written as a negation so that a NaN also becomes 20 Hz; 0.01 kHz is 10 Hz and is raised to 20.
  if (!(f >= 20.0f)) f = 20.0f;
  working.eq_cells[channel][first] = {type, f, 0.0f, 2.0f};
  // A free cell may still carry an old group number, which would link the new filter to strangers.
  working.eq_grps[channel][first] = 0;
  if (twoSections) {
    working.eq_cells[channel][second] = {type + 1, f, 0.0f, 2.0f};
    working.eq_grps[channel][second] = 0;
  }
  return first;
}

// Returns a bit mask of the channels that share the given channel's link number in the chosen
// table. With the links 1, 1, 2, 1, channel 0 gives bits 1 and 3, which is 10. Tables are numbered
// from 1, and a link number of 0 or less means no link.
uint32_t eqAutoLinkTargets(const ProjectState& live, int channel) {
  const int table = live.main.spk_auto_link_on;
  if (table < 1 || table > PROJECT_PRESETS || channel < 0 || channel >= PROJECT_MAX_SPEAKERS) return 0;
  const int32_t* links = live.main.spk_auto_link[table - 1];
  if (links[channel] <= 0) return 0;
  uint32_t targets = 0;
  for (int d = 0; d < eqChannelsInUse(live); ++d)
    if (d != channel && links[d] == links[channel]) targets |= 1u << d;
  return targets;
}

bool copyEqCellToChannel(const ProjectState& live, DspParams& working, int channel, int cell, int target) {
  if (!isEqCellInUse(live, channel, cell) || target < 0 || target >= eqChannelsInUse(live) ||
      target == channel)
    return false;
  // The values come from the working copy, while free cells and groups come from the live state.
  // Writing starts only after the checks, so a refusal changes nothing.
  const EqCell copied = working.eq_cells[channel][cell];
  const bool twoSections = isFirstSectionEqType(copied.type);
  const int first = firstFreeEqCell(live.dsp, target);
  const int second = firstFreeEqCell(live.dsp, target, first);
  if (first < 0 || (twoSections && second < 0)) return false;

  int32_t group = live.dsp.eq_grps[channel][cell];
  // While the live state stays the same, repeated calls find the same number. Copying one unlinked
  // cell to several channels in a row therefore puts all the copies into one group.
  if (group == 0) group = unusedEqGroupNumber(live);
  working.eq_grps[channel][cell] = group;
  working.eq_grps[target][first] = group;
  working.eq_cells[target][first] = copied;
  if (twoSections)
    working.eq_cells[target][second] = {copied.type + 1, copied.freq, copied.gain, copied.qfct};
  return true;
}

// A clipboardCount of 2 stands for a filter of two sections: only the first is passed in, and the
// second is built from it with the next type. The group numbers are not touched. Returns the cell
// of the first section, or -1 if the cells do not fit.
int pasteEqCell(const ProjectState& live, DspParams& working, int channel, const EqCell& clipboard,
                int clipboardCount) {
  if (channel < 0 || channel >= eqChannelsInUse(live) || (clipboardCount != 1 && clipboardCount != 2) ||
      eqCellsInUse(live.dsp) < 1 || freeEqCellCount(live.dsp, channel) < clipboardCount)
    return -1;
  const int first = firstFreeEqCell(live.dsp, channel);
  working.eq_cells[channel][first] = clipboard;
  if (clipboardCount == 2) {
    EqCell partner = clipboard;
    partner.type += 1;
    working.eq_cells[channel][firstFreeEqCell(live.dsp, channel, first)] = partner;
  }
  return first;
}

// The live state changes too, because the member count that follows is taken from it. Unlinking
// one cell of a pair also frees the other; in a group of three, the remaining two stay linked.
bool unlinkEqCell(ProjectState& live, DspParams& working, int channel, int cell) {
  if (!isEqCellInUse(live, channel, cell)) return false;
  live.dsp.eq_grps[channel][cell] = 0;
  working.eq_grps[channel][cell] = 0;
  // Every group number in use is examined: a group left with one member
  // dissolves whatever its number.
  forEachCellInUse(live, [&](int ch, int k) {
    const int32_t group = live.dsp.eq_grps[ch][k];
    if (group > 0 && cellsCarrying(live, group) == 1) {
      live.dsp.eq_grps[ch][k] = 0;
      working.eq_grps[ch][k] = 0;
    }
  });
  return true;
}

bool unlinkEqCellGroup(ProjectState& live, DspParams& working, int channel, int cell) {
  if (!isEqCellInUse(live, channel, cell)) return false;
  const int32_t group = live.dsp.eq_grps[channel][cell];
  // A cell that is not linked counts as success, since there is nothing to undo.
  if (group <= 0) return true;
  forEachCellInUse(live, [&](int ch, int k) {
    if (live.dsp.eq_grps[ch][k] != group) return;
    live.dsp.eq_grps[ch][k] = 0;
    working.eq_grps[ch][k] = 0;
  });
  return true;
}

// ==== The equaliser curve ====

bool eqCurveLevelDb(int channel, double freq_Hz, bool crossoverAware, float& level_dB) {
  if (!std::isfinite(freq_Hz)) return false;
  // Grids 0 and 1 would ask for whole curves: the single frequency is at least 20 Hz.
  const double whole =
      std::clamp(std::trunc(freq_Hz), 20.0, static_cast<double>(std::numeric_limits<int32_t>::max()));
  float power = 0;
  const int result = cal_freqplotspkeq(channel, static_cast<int32_t>(whole), crossoverAware ? 1 : 0, &power);
  if (result != 0) {
    std::fprintf(stderr, "%s: Error in cal_freqplotspkeq (err = %d)!\n", program_invocation_short_name,
                 result);
    return false;
  }
  level_dB = 10.0f * std::log10(power);
  return true;
}

// Only the three views listed have a switch for the curve; any other view counts as showing it.
bool eqViewShowsCurve(const ProjectState& live, EqView view) {
  switch (view) {
    case overviewEqView:
      return live.overview.eq_show != 0;
    case detailEqView:
      return live.detail.eq_plot != 0;
    case decayEqView:
      return live.waterfall.eq != 0;
    default:
      return true;
  }
}

// Gives the distance of a cell's gain from the curve at its frequency, plus the offset, in steps
// of 0.1 dB. A comparison, an unused cell or a failed lookup gives 0.
float eqHandleLevel(const ProjectState& live, bool comparison, int channel, int cell, float offset_dB) {
  if (comparison || !isEqCellInUse(live, channel, cell)) return 0.0f;
  const EqCell& c = live.dsp.eq_cells[channel][cell];
  float curve;
  if (!std::isfinite(c.freq) || !eqCurveLevelDb(channel, c.freq, live.dsp.apply_bm != 0, curve)) return 0.0f;
  const float level = c.gain - curve + offset_dB;
  // Rounds to tenths away from zero: 1.74 becomes 17.4, then 17.9, is cut to 17 and gives 1.7.
  // copysign makes negative levels round the same way.
  return std::trunc(10.0f * level + std::copysign(0.49999997f, level)) * 0.1f;
}

namespace {

// The pointer's frequency in Hz, at least 20; false when it has none.
bool pointerHz(float freq_kHz, float& hz) {
  // The order of the arguments matters: std::max returns its first argument when the comparison
  // fails, so a NaN survives to be refused below. With 20 first it would turn into 20 Hz.
  hz = std::max(1000.0f * freq_kHz, 20.0f);
  return std::isfinite(hz);
}

bool currentChannel(const ProjectState& live, int& channel) {
  channel = live.main.spk_select;
  return channel >= 0 && channel < eqChannelsInUse(live);
}

}  // namespace

bool isOnEqCurveAt(const ProjectState& live, bool comparison, EqView view, float freq_kHz, float level_dB) {
  int channel;
  float hz, curve;
  // The order of the tests matters, since channel and hz get their values here and are read
  // further down.
  if (!eqViewShowsCurve(live, view) || comparison || !currentChannel(live, channel) ||
      !pointerHz(freq_kHz, hz))
    return false;
  return eqCurveLevelDb(channel, hz, live.dsp.apply_bm != 0, curve) && std::fabs(level_dB - curve) < 0.3f;
}

// Returns the number of the cell under the pointer counted from 1, or 0 for none. handle_kHz is
// filled during the search and may be set even when the result is 0; curve_dB is set only on a
// hit. Either pointer may be null.
int findEqHandleAt(const ProjectState& live, EqView view, float* handle_kHz, float* curve_dB,
                   float pointer_kHz, float pointer_dB) {
  int channel;
  float hz;
  if (!eqViewShowsCurve(live, view) || eqCellsInUse(live.dsp) < 1 || !currentChannel(live, channel) ||
      !pointerHz(pointer_kHz, hz))
    return 0;
  int best = -1;
  float bestDistance = std::numeric_limits<float>::infinity();
  for (int k = 0; k < eqCellsInUse(live.dsp); ++k) {
    const EqCell& c = live.dsp.eq_cells[channel][k];
    if (c.type == 0) continue;
    const float distance = std::fabs(hz - c.freq);
    // On equal distance the lower cell wins, and a cell whose frequency is NaN is never chosen.
    if (distance < bestDistance) {
      best = k;
      bestDistance = distance;
      if (handle_kHz != nullptr) *handle_kHz = c.freq * 0.001f;
    }
  }
  float curve;
  // The handle must be nearer than a tenth of the pointer's frequency: at 1000 Hz, one at 1090 is
  // hit and one at 1100 is not. The level is compared with the whole curve at the pointer, not
  // with the gain of the cell.
  if (best < 0 || !(bestDistance / hz < 0.1f) ||
      !eqCurveLevelDb(channel, hz, live.dsp.apply_bm != 0, curve) || !(std::fabs(pointer_dB - curve) < 0.3f))
    return 0;
  if (curve_dB != nullptr) *curve_dB = curve;
  return best + 1;
}
