/*
 * Narrows floating-point numbers with range checks ahead of the casts, because casting an
 * out-of-range value to int32_t is undefined in C++.
 */
#include "numbers.h"

#include <cfloat>
#include <cmath>

namespace projectfile {

namespace {

int32_t heldToInt(double x) {
  if (std::isnan(x)) return 0;
  if (x >= 2147483647.0) return INT32_MAX;
  if (x <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(x);
}

}  // namespace

float narrowToFloat(double x) {
  // NaN fails both comparisons and reaches the cast.
  if (x > FLT_MAX) return FLT_MAX;
  if (x < -FLT_MAX) return -FLT_MAX;
  return static_cast<float>(x);
}

int32_t truncatedToInt(float x) { return heldToInt(std::trunc(static_cast<double>(x))); }

int32_t roundedToInt(float x) { return heldToInt(std::round(static_cast<double>(x))); }

}  // namespace projectfile
