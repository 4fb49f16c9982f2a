/*
 * Builds one biquad from a second-order high-pass with the summed decibel gains folded into its
 * numerator, or from the gain alone.
 */
#include "excitation_filter.h"

#include <cmath>

#include "kv_iir.h"

namespace {
constexpr float kLowestLowCutHz = 20.0f;
}

BiquadCoeffs excitationFilter(float lowCutHz, float gainSpkDb, float gainSweepDb, float sampleRateHz) {
  const float g = std::pow(10.0f, (gainSpkDb + gainSweepDb) * 0.05f);
  // Written as a negation so that a NaN cut also takes the gain-only path.
  if (!(lowCutHz > kLowestLowCutHz)) return BiquadCoeffs{g, 0.0f, 0.0f, 0.0f, 0.0f};
  IirDirectCoeffs highPass{};
  kv_iir_hpbutterf(&highPass, 2, lowCutHz, sampleRateHz);
  return BiquadCoeffs{highPass.b[0] * g, highPass.b[1] * g, highPass.b[2] * g, highPass.a[0], highPass.a[1]};
}
