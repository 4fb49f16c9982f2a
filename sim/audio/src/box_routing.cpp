/*
 * Bounds-checks a scripted box's trims: an output outside 0 to 15 reads as the default trim and
 * stores nothing.
 */
#include "sim/box_routing.h"

namespace sim {

BoxOutputTrim ScriptedBoxRouting::outputTrim(int output) const {
  return output >= 0 && output < kBoxOutputs ? trims_[static_cast<size_t>(output)] : BoxOutputTrim{};
}

void ScriptedBoxRouting::setOutputTrim(int output, const BoxOutputTrim& trim) {
  if (output >= 0 && output < kBoxOutputs) trims_[static_cast<size_t>(output)] = trim;
}

}  // namespace sim
