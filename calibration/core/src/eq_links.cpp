/*
 * Gives cells on different channels a shared group number when their settings match exactly, with
 * 0 for ungrouped cells. The type decides which of frequency, gain and Q must agree.
 */
#include "eq_links.h"

#include <algorithm>

namespace {

enum class LinkCompare { none, freq, freqGain, freqGainQ, freqQ };

LinkCompare linkCompareFor(int32_t type) {
  switch (type) {
    case 1:
    case 2:
    case 7:
      return LinkCompare::freq;
    case 3:
    case 4:
      return LinkCompare::freqGain;
    case 5:
    case 35:
    case 36:
      return LinkCompare::freqGainQ;
    case 6:
    case 34:
      return LinkCompare::freqQ;
    default:
      break;
  }
  if (type >= 8 && type <= 17) return LinkCompare::freqGain;
  if (type >= 18 && type <= 33) return LinkCompare::freq;
  // Type 0 and types outside 1 to 36 end here, so two such cells do not link even when identical.
  return LinkCompare::none;
}

}  // namespace

bool eqCellsLinkAlike(const EqCell& a, const EqCell& b) {
  if (a.type != b.type) return false;
  switch (linkCompareFor(a.type)) {
    case LinkCompare::freq:
      return a.freq == b.freq;
    case LinkCompare::freqGain:
      return a.freq == b.freq && a.gain == b.gain;
    case LinkCompare::freqGainQ:
      return a.freq == b.freq && a.gain == b.gain && a.qfct == b.qfct;
    case LinkCompare::freqQ:
      return a.freq == b.freq && a.qfct == b.qfct;
    case LinkCompare::none:
      break;
  }
  return false;
}

void detectEqLinkGroups(DspParams& record, int channels, int cells) {
  channels = std::clamp(channels, 0, static_cast<int>(DSP_MAX_CHANNELS));
  cells = std::clamp(cells, 0, static_cast<int>(DSP_MAX_EQ_CELLS));
  for (int ch = 0; ch < channels; ++ch)
    for (int c = 0; c < cells; ++c) record.eq_grps[ch][c] = 0;

  int32_t group = 1;
  for (int ch = 0; ch < channels; ++ch) {
    for (int c = 0; c < cells; ++c) {
      const EqCell& cell = record.eq_cells[ch][c];
      if (cell.type == 0 || record.eq_grps[ch][c] != 0) continue;
      bool matched = false;
      // Starting at the next channel keeps equal cells of one channel from founding a group by
      // themselves. The scan does not stop at a hit: if cell 0 of channel 0 matches cells 0 and 2
      // of channel 1, all three share one number.
      for (int ch2 = ch + 1; ch2 < channels; ++ch2) {
        for (int c2 = 0; c2 < cells; ++c2) {
          if (record.eq_grps[ch2][c2] != 0 || !eqCellsLinkAlike(cell, record.eq_cells[ch2][c2])) continue;
          record.eq_grps[ch2][c2] = group;
          matched = true;
        }
      }
      // The number advances only when a match was found, so group numbers run from 1 without gaps.
      if (matched) record.eq_grps[ch][c] = group++;
    }
  }
}
