/*
 * Rounds a frequency to a whole number of steps, the step being set by the highest limit the value
 * exceeds.
 */
#include "FreqSlider.h"

#include <cmath>

FreqSlider::~FreqSlider() = default;

double FreqSlider::snapValue(double v, DragMode) {
  // Step and its reciprocal, finest last.
  struct Band {
    double above, step, reciprocal;
  };
  static constexpr Band bands[] = {{5000, 100, 0.01}, {2000, 50, 0.02}, {1000, 20, 0.05},
                                   {500, 10, 0.1},    {300, 5, 0.2},    {200, 2, 0.5}};
  // The limits descend, so the first match decides: 5130 gives 51.3, then 51 steps, so 5100.
  for (const Band& band : bands)
    if (v > band.above) return std::round(v * band.reciprocal) * band.step;
  return std::round(v);
}
