#pragma once
// The binaural responses of the headphone auralization: which loudspeaker
// responses each input signal is rendered from, the renderer settings for
// those renderings and for binaural playback of stereo material, and the
// layout of the eight response buffers.

#include <stddef.h>
#include <stdint.h>

#include "kv_hrtf.h"
#include "project_state.h"
#include "time_plot.h"

enum {
  AURALIZATION_INPUTS = 2, /* the left and the right input signal */
  AURALIZATION_PARTS = 2,  /* part 1, and part 2 that head tracking keeps apart */
  AURALIZATION_EARS = 2,
  AURALIZATION_RESPONSES = AURALIZATION_INPUTS * AURALIZATION_PARTS * AURALIZATION_EARS,
  BINAURAL_PLAYBACK_BLOCK = 2048 /* frames per block of binaural playback */
};

// Index of a response among the eight, [input][part][ear], each from 0.
constexpr int auralizationSlot(int input, int part, int ear) {
  return (input * AURALIZATION_PARTS + part) * AURALIZATION_EARS + ear;
}

// One loudspeaker response a rendering takes: its index among the curves
// (TimeCurve order) and the loudspeaker.
struct BinauralSource {
  int32_t response = 0;
  int32_t speaker = 0;
};

// The loudspeakers of spk_L reproduce the left input signal, those of spk_R
// the right; a loudspeaker may do both, except a copy group's sum, which
// goes to the left list when its source is in spk_L and to the right one
// only otherwise.
struct BinauralSourceLists {
  BinauralSource left[PROJECT_MAX_SPEAKERS];
  int32_t leftCount = 0;
  BinauralSource right[PROJECT_MAX_SPEAKERS];
  int32_t rightCount = 0;
};
BinauralSourceLists binauralSourceLists(const TimeCurve* curves, int32_t count, uint64_t spk_L,
                                        uint64_t spk_R);

enum class RenderedEars { both, leftOnly, rightOnly };

// The renderer for one input's part (1 or 2) of the binaural responses:
// `length` frames in one block at sfreq_Hz, a source per list entry at the
// direction of its loudspeaker in the selected preset with its spk_gain,
// the headphone settings without the subwoofers, and for part 2 the
// lateral delay and cue exponents at 0.5.
HrtfParams binauralResponseRendererParams(const ProjectState& project, int32_t length,
                                          const BinauralSource* sources, int32_t count, int part,
                                          RenderedEars ears);

// The binaural-playback renderer: blocks of BINAURAL_PLAYBACK_BLOCK, one
// source per loudspeaker at its direction in the selected preset with its
// room responses of rirLength samples (the pointers left null), the
// headphone and subwoofer settings.
HrtfParams binauralPlaybackRendererParams(const ProjectState& project, int32_t speakers, int32_t rirLength);

// Without head tracking the two parts play as one: part 1 becomes the sum
// and part 2 silence. responses holds AURALIZATION_RESPONSES slots of
// slotSamples.
void mergeAuralizationParts(float* responses, size_t slotSamples);
