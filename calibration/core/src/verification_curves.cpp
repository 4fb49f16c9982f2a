/*
 * Supplies two values for verification curves, the excitation gain of a loudspeaker and the
 * smoothing pair of an axis, from settings alone and without keeping state.
 */
#include "verification_curves.h"

#include "project_fitting.h"

namespace {

bool hasBit(uint64_t mask, int32_t bit) { return bit >= 0 && bit < 64 && ((mask >> bit) & 1u) != 0; }

}  // namespace

// Under bass management, loudspeakers in the subs mask and copy targets are silenced.
float verificationExcitationGain(const MeasurementSettings& measurement, int32_t speaker, bool bassManaged) {
  if (!bassManaged) return 1.0f;
  if (hasBit(measurement.subs, speaker)) return 0.0f;
  return isCopyTarget(measurement, speaker) ? 0.0f : 1.0f;
}

// A setting outside 1 to 5 gets the default pair.
AxisSmoothing verificationAxisSmoothing(int32_t smoothing) {
  switch (smoothing) {
    case 1:
      return {3.0f, 12.0f};
    case 2:
      return {6.0f, 18.0f};
    case 3:
      return {12.0f, 24.0f};
    case 4:
      return {18.0f, 36.0f};
    case 5:
      return {100.0f, 200.0f};
    default:
      return {1.0f, 12.0f};
  }
}
