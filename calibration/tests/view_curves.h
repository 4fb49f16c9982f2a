#pragma once
// Reading an analysis view's plot in tests: the legend names of its curves
// and a curve's level at a frequency.

#include <cmath>
#include <string>
#include <vector>

#include "GraphDisplay.h"

namespace viewtest {

inline std::vector<std::string> curveNames(const GraphDisplay& plot) {
  std::vector<std::string> names;
  for (const GraphCurve* curve : plot.curves) names.push_back(curve->name.toStdString());
  return names;
}

// The value at the plot point nearest to kHz on the logarithmic axis.
inline double levelAt(const GraphCurve& curve, double kHz) {
  int nearest = 0;
  for (int i = 1; i < curve.count; ++i)
    if (std::fabs(std::log(curve.x[i] / kHz)) < std::fabs(std::log(curve.x[nearest] / kHz))) nearest = i;
  return curve.y[nearest];
}

}  // namespace viewtest
