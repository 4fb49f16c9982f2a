#pragma once
// The frame of the Time Domain view: the amplitude range of a level, the
// amplitude and time grids, the shared time axis of its curves and which
// of its filter controls apply.

#include <vector>

#include "plot_frame.h"
#include "project_state.h"

// The amplitude that a range of `range_dB` spans either side of zero:
// 10^(range/20).
float amplitudeRange(float range_dB);

// The amplitude step: the first of 0.5, 0.2, 0.1, ... 0.0002 that leaves
// more than 5 steps in the span, else 0.0001.
float amplitudeStep(float span);

// The amplitude ticks of [yMin, yMax]: from the step multiple at or above
// yMin up to the one at or above yMax, at most PLOT_TICKS_MAX. Returns the
// count (0 for bounds that are not finite).
int amplitudeTicks(float yMax, float yMin, double ticks[PLOT_TICKS_MAX]);

// The time step of a window (ms) on a view this wide: the first of the
// 1-2-5 series from 1 ms that is at least the milliseconds per 30 pixels.
// Past 100 ms the series goes on (200, 500, 1000, ...).
double timeStep(double start_ms, double stop_ms, int viewWidth);

// PLOT_TICKS_MAX time ticks from the step multiple at start rounded towards
// zero.
void timeTicks(double start_ms, double stop_ms, int viewWidth, double ticks[PLOT_TICKS_MAX]);

// The time axis of `points` samples spread evenly over [start, stop] (one
// point: start).
void fillTimeAxis(std::vector<float>& axis, int points, float start_ms, float stop_ms);

// The window the view draws: the large-offset one in that mode.
struct DrawnTimeWindow {
  float start_ms;
  float stop_ms;
};
DrawnTimeWindow timeDomainWindow(const TimeDomainSettings& settings);

// Which filter controls apply: none in large-offset mode; otherwise the
// filter choice, the frequency for a low, high or band pass, the width in
// octaves for a band pass only.
struct TimeDomainEnables {
  bool filter;
  bool frequency;
  bool octaves;
};
TimeDomainEnables timeDomainEnables(const TimeDomainSettings& settings);
