#pragma once
// What cal_plotmics prepares before bass-managed frequency or time curves
// of the analysis views: the loudspeakers that carry the bass (set A) with
// their level, and the front pair (set B) from which the centre takes its
// bass when it is small and both front loudspeakers are large.

#include <stdint.h>

#include "project_state.h"
#include "time_plot.h"

// The counts are the controller's (countLoudspeakerKinds: each copy group
// once, at its source). Set A with its level (bass_gain_dB not yet added), set B (3, the front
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
BassSets bassSets(const ProjectState& live, const LoudspeakerKinds& counts, int32_t speakers,
                  bool ignoreSubs);
