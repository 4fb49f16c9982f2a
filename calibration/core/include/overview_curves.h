#pragma once
// The Overview view's curves: the plan of what to draw (loudspeakers, copy
// groups, sums, mean; the bass-management preparation) from the live
// project, and its computation with the calibration library's main pair.

#include <stdint.h>

#include <string>
#include <vector>

#include "bass_preparation.h"
#include "frequency_curves.h"
#include "project_state.h"

enum {
  OVERVIEW_CURVES_MAX = 21,  // overlay (2), 16 loudspeakers, "Sum", "Sum SUB", mean
  OVERVIEW_MEAN_TYPES = 6
};

// "Power Mean", "Power Sum", "Amplitude Mean", "Amplitude Sum", "Maximum",
// "Minimum", by mean_type (cal_combinecurves' mode).
extern const char* const kOverviewMeanNames[OVERVIEW_MEAN_TYPES];
// The stored mean_type when it is 0..5, else 0.
int32_t overviewMeanType(int32_t stored);

// One curve of loudspeakers summed by cal_plot.
struct OverviewCurvePlan {
  std::string name;
  uint64_t speakers = 0;
  int32_t options = 0;
  bool joinsMean = false;
};

struct OverviewPlan {
  bool bassManaged = false;  // B
  int32_t options = 0;
  uint64_t mics = 0;
  int32_t overlaySpeaker = -1;  // -1: no equaliser overlay
  BassSets bass;                // with bassManaged
  std::vector<OverviewCurvePlan> curves;
  int32_t sumCurve = -1;  // index of "Sum" in curves
  bool mean = false;
  int32_t meanType = 0;
};

// The plan for the live project and the library's loudspeaker count.
// Values from the project file are bounded first: a copy group whose source
// is no loudspeaker is left out, a microphone or loudspeaker index outside
// 0..63 selects nothing. At most OVERVIEW_CURVES_MAX records in all.
OverviewPlan planOverview(const ProjectState& live, const LoudspeakerKinds& counts, int32_t librarySpeakers);

struct OverviewResult {
  PlotFailure failure;
  PlotLevels levels{};
  bool overlay = false;  // an equaliser overlay was drawn
  float overlayOffset_dB = 0.0f;
};

// Computes the plan's curves into `curves` (cleared first) in dB, in the
// order markers, equaliser response, loudspeakers, copy groups, "Sum",
// "Sum SUB", mean, with the plot frequencies of the library's axis.
OverviewResult computeOverview(const ProjectState& live, const OverviewPlan& plan, FrequencyCurves& curves);
