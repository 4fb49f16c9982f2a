#pragma once
// What the Clarity view draws of the clarity analysis: the band items, the
// five curves on their time axis in dB or as linear amplitude with the
// plot range, and the level grid.

#include <stdint.h>

#include <string>
#include <vector>

#include "clarity_analysis.h"
#include "plot_frame.h"

enum { CLARITY_CURVES = 5 };

// "Room Response", "Schroeder Integral", "Room Model", "Room Response with
// Clarity", "Negative Room Response with Clarity".
extern const char* const kClarityCurveNames[CLARITY_CURVES];

// The band combo's item of a band (0..3) with its level: "%s (st att %.1f
// dB)" with "Bass", "Low ", "Mid ", "High".
std::string clarityBandItem(int32_t band, float level_dB);

// The curves as the plot takes them, each block at its time from the
// onset, i x block_ms; with fewer than two blocks the curves are empty. Linear:
// amplitudes 10^(v/20), the processed response drawn signed (minus the
// negative curve where that exceeds 0.001), four curves shown, the range
// [min(-0.4, lowest), 1]. dB: five curves in [yRange_dB, 0].
struct ClarityPlot {
  int32_t points = 0;
  int32_t shown = 0;
  float yMin = -60.0f, yMax = 0.0f;
  std::vector<float> time_ms;
  std::vector<float> values[CLARITY_CURVES];
};
void buildClarityPlot(const ClarityCurves& curves, bool linear, float yRange_dB, ClarityPlot& plot);

// The level step: 20, 10, 5, 2 or 1 as the largest that leaves more than 7
// intervals, else 0.2.
float clarityLevelStep(float span);
// The level ticks k x step from min(d, e) to d (d: yMax in steps rounded
// towards zero, e: yMin in steps rounded towards zero), at most
// PLOT_TICKS_MAX. Returns the count (0 for bounds that are not finite).
int clarityLevelTicks(float yMax, float yMin, double ticks[PLOT_TICKS_MAX]);
