#pragma once
// The arithmetic of the verification measurement: which loudspeakers the
// excitation sounds and the plot axis's smoothing (its time curves are
// measured and thinned as the Time Domain view's, time_plot.h).

#include <stdint.h>

#include "project_state.h"

// The gain of loudspeaker s's excitation segment: 1, or with bass management
// 0 for a subwoofer and for a copy that is not its group's source.
float verificationExcitationGain(const MeasurementSettings& measurement, int32_t speaker, bool bassManaged);

// Resolution and density of the plot axis for MainSettings' smoothing:
// 1 (3, 12), 2 (6, 18), 3 (12, 24), 4 (18, 36), 5 (100, 200), else (1, 12).
struct AxisSmoothing {
  float resolution;
  float density;
};
AxisSmoothing verificationAxisSmoothing(int32_t smoothing);
