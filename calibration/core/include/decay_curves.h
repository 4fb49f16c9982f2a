#pragma once
// The Decay view's curves: the current loudspeaker's direct sound and seven
// later slices of its response (a cumulative spectral decay) at one
// position or over the included ones, with its equaliser overlay, computed
// with the calibration library's main pair; and their normalisation.

#include <stdint.h>

#include <string>

#include "frequency_curves.h"
#include "project_state.h"

enum {
  DECAY_RANGES = 6,
  DECAY_SLICES = 7,
  DECAY_CURVES_MAX = 17  // the overlay's two, the direct sound, the slices and room to spare
};

// Start offsets (ms) of the slices per range_idx.
extern const int32_t kDecaySliceStartMs[DECAY_RANGES][DECAY_SLICES];
// The combo's texts: "100 ms" .. "1000 ms".
extern const char* const kDecayRangeNames[DECAY_RANGES];

// range_idx held to 0..5.
int32_t decayRangeIndex(int32_t stored);

// "%d - %d ms (direct)" and "%d - %d ms", both ends truncated towards zero.
std::string directSoundLegend(float start_ms, float stop_ms);
std::string decaySliceLegend(float start_ms, float length_ms);

// The levels of the Decay view: the plot levels with the block's own top
// and span.
PlotLevels decayLevels(const ProjectState& live);

struct DecayResult {
  PlotFailure failure;
  PlotLevels levels{};
  bool overlay = false;  // an equaliser overlay was drawn
  float overlayOffset_dB = 0.0f;
  int32_t firstSpectrum = 0;  // index of the direct sound (a)
};

// Computes into `curves` (cleared first), in dB: with `eq` the overlay
// ("EQ"), then the direct sound and the seven slices, normalised when
// asked. Nothing when spk_select is no loudspeaker the library holds (-1
// included) or the position selects none.
DecayResult computeDecay(const ProjectState& live, FrequencyCurves& curves);

// Subtracts the reference spectrum from the direct sound and the slices
// (curves first .. first + 7) and makes the reference 0 dB: the first slice
// with the equaliser shown, else the direct sound.
void normaliseDecay(FrequencyCurves& curves, int32_t first, bool eqShown);
