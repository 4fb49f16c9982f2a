#pragma once
// What cal_plotmics prepares before bass-managed frequency or time curves
// of the analysis views: the loudspeakers that carry the bass (set A) with
// their level, and the front pair (set B) from which the centre takes its
// bass when it is small and both front loudspeakers are large.

#include <stdint.h>

#include "project_state.h"

// The controller's loudspeaker counts (each copy group counted once, at its
// source): large and small non-subwoofers, subwoofers, and large ones among
// channels 0 and 1.
struct LoudspeakerCounts {
  int32_t large = 0;
  int32_t small = 0;
  int32_t subs = 0;
  int32_t frontLarge = 0;
};

// Set A with its level (bass_gain_dB not yet added), set B (3, the front
// pair, or 0) and the reference channel of the following cal_plot calls
// (the centre, bm_xo_spk, with set B; else -1). With subwoofers (unless
// ignoreSubs) set A is the subwoofers at 0 dB; otherwise every loudspeaker
// when all are small, else the large ones that are no subwoofers, lowered
// by 15 log10 of their count. `speakers` is the loudspeaker count.
struct BassSets {
  uint64_t setA = 0;
  uint64_t setB = 0;
  float level_dB = 0.0f;
  int32_t referenceChannel = -1;
};
BassSets bassSets(const ProjectState& live, const LoudspeakerCounts& counts, int32_t speakers,
                  bool ignoreSubs);
