#pragma once
// Values of a project record handed to controls, whatever the record holds:
// a list's item id for an index, and a slider's value.

#include <cmath>
#include <limits>

// The id of entry `index` of a list whose ids count from 1; 0 (nothing
// selected) for an index that has no id.
inline int itemIdOf(int index) {
  return index >= 0 && index < std::numeric_limits<int>::max() ? index + 1 : 0;
}

// `value`, or `otherwise` when it is no finite number: a slider set to NaN
// finds its value changed on every update and posts it again for ever.
inline double finiteOr(double value, double otherwise) { return std::isfinite(value) ? value : otherwise; }
