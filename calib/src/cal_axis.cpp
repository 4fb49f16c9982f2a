/* The plot frequency axis: bins of the impulse-response FFT picked so that
 * neighbours lie about 2^(0.5/d) apart, at most CAL_AXIS_MAX_POINTS. */

#include <algorithm>
#include <cmath>

#include "cal_internal.h"

namespace {

/* Walks the candidate bins j = 1 .. n-1 (frequency j x df) with density d;
 * stores the accepted frequencies when freq is given. Returns the count,
 * stopping early once it passes the cap. */
int32_t walkAxis(int32_t n, double df, float density, float f_lo, float f_hi, float* freq, int32_t cap) {
  const float h = std::pow(2.0f, 0.5f / density) - 1.0f;
  int32_t count = 0;
  int32_t j = 1;
  while (j < n) {
    const float f = static_cast<float>(j * df);
    if (f >= f_lo && f <= f_hi) {
      if (count >= cap) return count + 1;
      if (freq != nullptr) freq[count] = f;
      ++count;
      /* Bounded by n so that no density can overflow the index. */
      const double step = std::round(static_cast<double>(static_cast<float>(j) * h + static_cast<float>(j)));
      const int32_t next = step >= 0.0 ? static_cast<int32_t>(std::min(step, static_cast<double>(n))) : n;
      j = std::max(j + 1, std::max(next, count));
    } else {
      ++j;
    }
  }
  return count;
}

void fillAxis(CalPlotAxis* axis, const CalState* state, float resolution, float density, float f_lo,
              float f_hi) {
  axis->resolution = resolution;
  const int32_t n = state->nbins;
  if (n < 2) {
    axis->count = 0;
    return;
  }
  const double df = static_cast<double>(state->fs) / n * 0.5;
  float d = density;
  while (d > 0.0f && walkAxis(n, df, d, f_lo, f_hi, nullptr, CAL_AXIS_MAX_POINTS) > CAL_AXIS_MAX_POINTS) {
    d *= 0.9f;
  }
  /* A density that is not positive never thins out: keep the first points. */
  axis->count = std::min(walkAxis(n, df, d, f_lo, f_hi, axis->freq, CAL_AXIS_MAX_POINTS),
                         static_cast<int32_t>(CAL_AXIS_MAX_POINTS));
}

}  // namespace

void cal_setfreqaxis(CalState* state, float resolution, float density, float f_lo_hz, float f_hi_hz) {
  fillAxis(&state->axis, state, resolution, density, f_lo_hz, f_hi_hz);
  state->axis2 = state->axis;
}
