/*
 * Rounds a count of steps and scales it back: 4.33 gives 22 steps, 4.4.
 */
#include "QFactorSlider.h"

#include <cmath>

QFactorSlider::~QFactorSlider() = default;

double QFactorSlider::snapValue(double v, DragMode) {
  if (v > 10) return std::round(v * 2) * 0.5;
  if (v > 4) return std::round(v * 5) * 0.2;
  return std::round(v * 10) * 0.1;
}
