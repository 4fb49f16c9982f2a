/*
 * Works out the frame of the time domain plot: amplitude and time ticks, the time axis, the window
 * to draw and which controls are enabled. Tick spacing follows the 1, 2, 5 series, chosen by the
 * value span for amplitude and by the pixel width for time. The large offset setting switches both
 * the window and the enables.
 */
#include "time_domain_frame.h"

#include <algorithm>
#include <cmath>

float amplitudeRange(float range_dB) { return std::pow(10.0f, 0.05f * range_dB); }

float amplitudeStep(float span) {
  // Takes the largest step that fits more than five times into the span. For a span of 2, 0.5 fits
  // four times and is passed over, 0.2 fits ten times and is used.
  for (float step : {0.5f, 0.2f, 0.1f, 0.05f, 0.02f, 0.01f, 0.005f, 0.002f, 0.001f, 0.0005f, 0.0002f})
    if (span / step > 5.0f) return step;
  return 0.0001f;
}

int amplitudeTicks(float yMax, float yMin, double ticks[PLOT_TICKS_MAX]) {
  if (!std::isfinite(yMax) || !std::isfinite(yMin)) return 0;
  const float step = amplitudeStep(yMax - yMin);
  // Whole steps, so that the tick at zero is zero.
  const double top = std::ceil(static_cast<double>(yMax / step));
  // Rounding up at both ends leaves the lowest tick inside the range, while the highest may lie
  // above it. For -1.1 to 1.1 the step is 0.2 and the ticks run from -1.0 to 1.2.
  const double bottom = std::ceil(static_cast<double>(yMin / step));
  int count = 0;
  for (double index = bottom; index <= top && count < PLOT_TICKS_MAX; ++index) ticks[count++] = index * step;
  return count;
}

double timeStep(double start_ms, double stop_ms, int viewWidth) {
  // Aims at 30 pixels or more per tick. A 300 ms window 600 pixels wide gives 15 ms, which becomes
  // a step of 20.
  const double perThirtyPixels = (stop_ms - start_ms) / (std::max(viewWidth, 1) / 30.0);
  double decade = 1.0;
  // 1, 2, 5, 10, 20, 50, 100, then on in the same series; bounded so that a
  // window that is not a number still ends.
  for (int i = 0; i < 40; ++i, decade *= 10.0)
    for (double factor : {1.0, 2.0, 5.0})
      if (factor * decade >= perThirtyPixels) return factor * decade;
  return decade;
}

void timeTicks(double start_ms, double stop_ms, int viewWidth, double ticks[PLOT_TICKS_MAX]) {
  const double step = timeStep(start_ms, stop_ms, viewWidth);
  // Both cases round towards zero: with a step of 10, a start of 15 gives 10 and a start of -15
  // gives -10. The whole array is filled, so later ticks may lie beyond the window.
  const double first =
      start_ms >= 0.0 ? step * std::floor(start_ms / step) : step * std::ceil(start_ms / step);
  for (int k = 0; k < PLOT_TICKS_MAX; ++k) ticks[k] = first + k * step;
}

void fillTimeAxis(std::vector<float>& axis, int points, float start_ms, float stop_ms) {
  axis.resize(static_cast<size_t>(std::max(points, 0)));
  const double span = static_cast<double>(stop_ms) - start_ms;
  // The last point lands on stop_ms. A single point takes start_ms, which avoids dividing by zero.
  for (int i = 0; i < points; ++i)
    axis[static_cast<size_t>(i)] =
        points > 1 ? static_cast<float>(start_ms + span * i / (points - 1)) : start_ms;
}

DrawnTimeWindow timeDomainWindow(const TimeDomainSettings& settings) {
  if (settings.large_ir_offset != 0) return {settings.ir_lio_start_ms, settings.ir_lio_stop_ms};
  return {settings.ir_start_ms, settings.ir_stop_ms};
}

TimeDomainEnables timeDomainEnables(const TimeDomainSettings& settings) {
  if (settings.large_ir_offset != 0) return {false, false, false};
  // Values 1 to 3 enable the second control, and 3 alone also enables the third.
  const int filter = settings.ir_filter;
  return {true, filter >= 1 && filter <= 3, filter == 3};
}
