#pragma once
// The Detail view's curves: the current loudspeaker at each chosen
// microphone position, their power mean over the included positions and
// the loudspeaker's equaliser overlay, computed with the calibration
// library's main pair.

#include "frequency_curves.h"
#include "project_state.h"

enum {
  DETAIL_CURVES_MAX = CAL_MAX_MIC + 3  // every position, the mean and the overlay's two
};

// The current loudspeaker (spk_select) when the library holds it, else -1:
// then there is nothing to draw.
int32_t detailSpeaker(const ProjectState& live, int32_t librarySpeakers);

struct DetailResult {
  PlotFailure failure;
  PlotLevels levels{};
  bool overlay = false;  // an equaliser overlay was drawn
  float overlayOffset_dB = 0.0f;
};

// Computes into `curves` (cleared first), in dB: the overlay when eq_plot
// is on (named "EQ"), one curve per position below the library's count
// whose bit mic_plot holds (named by names_mic) and "Mic Power Mean" over
// mic_include when mic_mean_plot is on. Nothing without a current
// loudspeaker.
DetailResult computeDetail(const ProjectState& live, FrequencyCurves& curves);
