/*
 * Applies the natural logarithm and its inverse element by element; axis values must be above 0,
 * since 0 gives minus infinity and a negative value gives NaN.
 */
#include "AxisTransformation.h"

#include <cmath>

void LogTransformation::transform(const float* in, float* out, int n) const {
  for (int i = 0; i < n; ++i) out[i] = std::log(in[i]);
}

void LogTransformation::inverseTransform(const float* in, float* out, int n) const {
  for (int i = 0; i < n; ++i) out[i] = std::exp(in[i]);
}

void LogTransformation::transform(const double* in, double* out, int n) const {
  for (int i = 0; i < n; ++i) out[i] = std::log(in[i]);
}

void LogTransformation::inverseTransform(const double* in, double* out, int n) const {
  for (int i = 0; i < n; ++i) out[i] = std::exp(in[i]);
}
