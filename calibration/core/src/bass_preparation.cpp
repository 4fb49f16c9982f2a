/*
 * Chooses the loudspeaker sets for bass preparation and the level of set A. Subwoofers, unless
 * ignored, become set A and end the choice early; otherwise set A is every loudspeaker when the
 * small ones reach the full count, else the large ones, and is lowered by their number.
 */
#include "bass_preparation.h"

#include <algorithm>
#include <cmath>

#include "project_bits.h"

BassSets bassSets(const ProjectState& live, const LoudspeakerKinds& counts, int32_t speakers,
                  bool ignoreSubs) {
  const MeasurementSettings& m = live.measurement;
  const DspParams& mixer = live.dsp;
  BassSets sets;
  if (!ignoreSubs && m.subs != 0) {
    sets.setA = m.subs;
    if (speakers - counts.subs >= 3 && counts.frontLarge == 2 && mixer.spk_size[2] != 0 && m.bm_xo_spk >= 0) {
      sets.setB = 0x3;
      sets.referenceChannel = m.bm_xo_spk;
    }
    return sets;
  }
  const bool allOutputs = counts.small >= speakers;
  if (allOutputs) {
    sets.setA = speakerMaskOf(speakers);
  } else {
    for (int32_t i = 0; i < std::min(speakers, int32_t{PROJECT_MAX_SPEAKERS}); ++i)
      if (mixer.spk_size[i] == 0 && !hasBit(m.subs, i)) sets.setA |= uint64_t{1} << i;
  }
  // An empty set prepares nothing and keeps 0 dB; a count of 0 (only
  // copies are large) counts as one loudspeaker.
  if (sets.setA != 0 && sets.setA != m.subs) {
    const int32_t carriers = std::max(allOutputs ? counts.small : counts.large, 1);
    // Four carriers give -15 x log10(4), about -9 dB; one gives 0 dB.
    sets.level_dB = -15.0f * std::log10(static_cast<float>(carriers));
  }
  return sets;
}
