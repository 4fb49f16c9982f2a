/*
 * Prepares the clarity curves for drawing, in decibels or on a linear scale, with their time axis,
 * level limits and level ticks. buildClarityPlot copies the curves, and in the linear view it
 * folds the negative curve into the filtered one. The tick functions work from the resulting
 * limits.
 */
#include "clarity_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const kClarityCurveNames[CLARITY_CURVES] = {"Room Response", "Schroeder Integral", "Room Model",
                                                        "Room Response with Clarity",
                                                        "Negative Room Response with Clarity"};

std::string clarityBandItem(int32_t band, float level_dB) {
  static const char* const names[DSP_CLARITY_BANDS] = {"Bass", "Low ", "Mid ", "High"};
  char text[64];
  std::snprintf(text, sizeof text, "%s (st att %.1f dB)", names[std::clamp<int32_t>(band, 0, 3)],
                static_cast<double>(level_dB));
  return text;
}

void buildClarityPlot(const ClarityCurves& curves, bool linear, float yRange_dB, ClarityPlot& plot) {
  // Fewer than two blocks make no line, so the plot is left empty.
  const int32_t blocks = curves.blocks >= 2 ? std::min<int32_t>(curves.blocks, CLARITY_BLOCKS_MAX) : 0;
  plot.points = blocks;
  plot.shown = linear ? CLARITY_CURVES - 1 : CLARITY_CURVES;
  // The order must match kClarityCurveNames, and the linear view below relies on indexes 3 and 4.
  const float* sources[CLARITY_CURVES] = {curves.roomResponse, curves.schroeder, curves.roomModel,
                                          curves.withClarity, curves.negativeWithClarity};
  plot.time_ms.resize(static_cast<size_t>(blocks));
  for (int32_t i = 0; i < blocks; ++i)
    plot.time_ms[static_cast<size_t>(i)] = static_cast<float>(static_cast<double>(i) * curves.block_ms);
  for (int k = 0; k < CLARITY_CURVES; ++k) {
    plot.values[k].assign(sources[k], sources[k] + blocks);
    // Dividing by 20 gives an amplitude scale: -20 dB becomes 0.1.
    if (linear)
      for (float& v : plot.values[k]) v = std::pow(10.0f, v / 20.0f);
  }
  if (!linear) {
    plot.yMax = 0.0f;
    // yRange_dB is the lower edge itself, so -60 gives an axis from 0 down to -60.
    plot.yMin = yRange_dB;
    return;
  }
  plot.yMax = 1.0f;
  plot.yMin = -0.4f;
  std::vector<float>& withClarity = plot.values[3];
  const std::vector<float>& negative = plot.values[4];
  // Where the negative curve has a value, the filtered curve is drawn below zero: 0.5 there
  // becomes -0.5 and pushes the lower limit from -0.4 to -0.5.
  for (int32_t i = 0; i < blocks; ++i) {
    const float v = negative[static_cast<size_t>(i)];
    if (v <= 0.001f) continue;
    withClarity[static_cast<size_t>(i)] = -v;
    plot.yMin = std::min(plot.yMin, -v);
  }
}

// Picks the largest step that divides the span into more than seven parts: a span of 60 gives 5,
// as 60 / 10 is just 6.
float clarityLevelStep(float span) {
  for (float step : {20.0f, 10.0f, 5.0f, 2.0f, 1.0f})
    if (span / step > 7.0f) return step;
  return 0.2f;
}

int clarityLevelTicks(float yMax, float yMin, double ticks[PLOT_TICKS_MAX]) {
  if (!std::isfinite(yMax) || !std::isfinite(yMin)) return 0;
  const float step = clarityLevelStep(yMax - yMin);
  const double d = yMax > 0.0f ? std::floor(static_cast<double>(yMax / step))
                               : std::ceil(static_cast<double>(yMax / step));
  const double e = yMin < 0.0f ? std::ceil(static_cast<double>(yMin / step))
                               : std::floor(static_cast<double>(yMin / step));
  int count = 0;
  // Ticks are whole multiples of the step, rising. From 0 down to -60 the step is 5 and k runs
  // from -12 to 0, unless the array fills first.
  for (double k = std::min(d, e); k <= d && count < PLOT_TICKS_MAX; ++k) ticks[count++] = k * step;
  return count;
}
