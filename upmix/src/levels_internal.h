#pragma once
/* Level and time-constant conversions shared by the stages.
 *
 * Levels are stored in dB and become amplitude gains 10^(x/20) or power
 * factors 10^(x/10). A time constant T in ms, updated every `step` samples,
 * becomes the one-pole coefficient k = 1 - exp(-step / (0.001 * T * fs));
 * T of 0.01 ms or less is instant (k = 1). A smoother moves its state s
 * toward v as s = (1 - k) * s + k * v. */

#include <cmath>

namespace m2n {

// Guard added to powers before logarithms and divisions.
constexpr float kPowerGuard = 1e-20f;

inline float dbToGain(double db) { return static_cast<float>(std::pow(10.0, db / 20.0)); }
inline float dbToPower(double db) { return static_cast<float>(std::pow(10.0, db / 10.0)); }

inline float timeCoefficient(double ms, double step, double fs) {
  return ms > 0.01 ? static_cast<float>(1.0 - std::exp(-step / (0.001 * ms * fs))) : 1.0f;
}

inline float smoothToward(float state, float target, float k) { return (1.0f - k) * state + k * target; }

// Sample counts from times: nearest, halves away from zero.
inline int msToSamples(double ms, double fs) { return static_cast<int>(std::lround(ms * fs / 1000.0)); }

}  // namespace m2n
