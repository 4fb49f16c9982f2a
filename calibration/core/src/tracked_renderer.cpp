/*
 * Steers the binaural renderer by head tracking. trackedDirection rotates a nominal source
 * direction by the head quaternion; updateTrackedRenderer compares nominal and tracked directions
 * for each channel and writes the difference into the renderer as shelf coefficients, delay
 * targets and rear targets. Level cues are ratios and delays are differences, so a source whose
 * direction is unchanged gets equal ear weights and equal delays. The library's geometry update
 * runs first, and the per-channel values are written over its result.
 */
#include "tracked_renderer.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kToRadians = kPi / 180.0;
constexpr float kSpeedOfSound = 340.0f;  // m/s

struct EarPair {
  float left, right;
};

// Scales the pair so that its squares add up to 2, which makes equal ears 1 and 1. The two inputs
// must not both be zero.
EarPair normalised(EarPair g) {
  const float scale = std::sqrt(2.0f / (g.left * g.left + g.right * g.right));
  return {g.left * scale, g.right * scale};
}

EarPair earWeights(float lateralSine) {
  return normalised(
      {std::clamp(1.0f + lateralSine, 0.1f, 10.0f), std::clamp(1.0f - lateralSine, 0.1f, 10.0f)});
}

float lateralSine(float az_deg, float el_deg) {
  return static_cast<float>(std::sin(az_deg * kToRadians) * std::cos(el_deg * kToRadians));
}

void setRearTargets(float* target, float w, float strength) {
  if (w >= 0.0f) {
    const float a = strength * std::pow(w, 0.7f);
    target[0] = a;
    target[1] = strength * std::pow(w, 0.3f);
    target[2] = a;
    target[3] = a;
  } else {
    // A fractional power of a negative number is not a number, so the magnitude is raised and the
    // sign put back afterwards.
    const float m = std::fabs(w);
    target[0] = target[1] = -strength * std::pow(m, 0.8f);
    target[2] = target[3] = -strength * std::pow(m, 1.2f);
  }
}

}  // namespace

// The quaternion must have unit length. Each sign is applied on the way in and again on the way
// out, so with signs of 1 or -1 the result is in the caller's convention and an identity
// quaternion returns the nominal direction. The azimuth comes back within -180 to 180 degrees.
SourceDirection trackedDirection(const ht_quat& q, float azimuthSign, float elevationSign,
                                 const SourceDirection& nominal) {
  const double az = nominal.azimuth_deg * azimuthSign * kToRadians;
  const double el = nominal.elevation_deg * kToRadians;
  const double s[3] = {std::cos(el) * std::cos(az), std::cos(el) * std::sin(az),
                       std::sin(nominal.elevation_deg * elevationSign * kToRadians)};
  // v = s + 2w (u x s) + 2 u x (u x s), the rotation by the unit quaternion.
  const double w = q.w, u[3] = {q.x, q.y, q.z};
  const double t[3] = {2.0 * (u[1] * s[2] - u[2] * s[1]), 2.0 * (u[2] * s[0] - u[0] * s[2]),
                       2.0 * (u[0] * s[1] - u[1] * s[0])};
  const double v[3] = {s[0] + w * t[0] + (u[1] * t[2] - u[2] * t[1]),
                       s[1] + w * t[1] + (u[2] * t[0] - u[0] * t[2]),
                       s[2] + w * t[2] + (u[0] * t[1] - u[1] * t[0])};
  SourceDirection turned;
  turned.azimuth_deg = static_cast<float>(std::atan2(v[1], v[0]) / kToRadians) * azimuthSign;
  turned.elevation_deg =
      static_cast<float>(std::asin(std::clamp(v[2], -1.0, 1.0)) / kToRadians) * elevationSign;
  return turned;
}

// params and renderer are both changed. The parameters and the cue flag go in before the geometry
// update, since that call and the direction shaping below read params. tracked needs an entry for
// each channel handled, which is the smaller of count and renderer.channels.
void updateTrackedRenderer(HrtfParams& params, HrtfConfig& renderer, float trackingTuning, bool hrtfEq,
                           const SourceDirection* tracked, int count) {
  params.shadow_size = 140.0f * trackingTuning;
  params.head_width = 240.0f * trackingTuning;
  params.flags = hrtfEq ? params.flags & ~KV_HRTF_CUES_OFF : params.flags | KV_HRTF_CUES_OFF;
  kv_hrtf_update_geometry(&params, &renderer);

  // The head-shadow shelf of kv_hrtf_update_geometry.
  const float h = 2.0f * 680.0f / (std::max(10.0f, params.shadow_size) * 0.001f * 2.5f);
  const float K = h / std::tan(h / (2.0f * renderer.fs));
  const float o = h + K;
  const float pole = (h - K) / o;
  const float strength = params.cue_strength / 150.0f;
  const float r = params.head_width * 0.0005f;
  const float bulkMs = params.head_width / kSpeedOfSound;

  for (int m = 0; m < std::min(count, static_cast<int>(renderer.channels)); ++m) {
    const HrtfShapedDirection N = kv_hrtf_shape_direction(&params, params.azimuth[m], params.elevation[m]);
    const HrtfShapedDirection T =
        kv_hrtf_shape_direction(&params, tracked[m].azimuth_deg, tracked[m].elevation_deg);

    const EarPair gN = earWeights(lateralSine(N.cue_az, N.cue_el));
    const EarPair gT = earWeights(lateralSine(T.cue_az, T.cue_el));
    // Weights relative to the nominal direction: if both directions agree, the ratios are 1 and
    // shelf[0] and shelf[1] below become G and pole * G.
    const EarPair w = normalised({gT.left / gN.left, gT.right / gN.right});
    const float G = std::pow(10.0f, params.gain_db[m] / 20.0f);
    for (int ear = 0; ear < 2; ++ear) {
      const float we = ear == 0 ? w.left : w.right;
      float* shelf = renderer.shadow[ear][m];
      shelf[0] = (we * K + h) * G / o;
      shelf[1] = (h - we * K) * G / o;
      shelf[2] = pole;
    }

    const float s1N = lateralSine(N.delay_az, N.delay_el);
    const float s1T = lateralSine(T.delay_az, T.delay_el);
    // bulkMs is the time across the whole head width, the largest amount by which a path can
    // shorten, so the delays stay at or above zero apart from rounding. With a width of 240 and no
    // change of direction, both ears get about 0.71 ms.
    const float delayMs[2] = {std::max(0.0f, 1000.0f * r * (1.0f - s1T) / kSpeedOfSound -
                                                 1000.0f * r * (1.0f - s1N) / kSpeedOfSound + bulkMs),
                              std::max(0.0f, 1000.0f * r * (1.0f + s1T) / kSpeedOfSound -
                                                 1000.0f * r * (1.0f + s1N) / kSpeedOfSound + bulkMs)};
    for (int ear = 0; ear < 2; ++ear) {
      const float samples = delayMs[ear] * 0.001f * renderer.fs;
      renderer.fractdel[ear][m].target = samples;
      renderer.vardel[ear][m].target = samples;
    }

    float rear = 0.0f;
    kv_hrtf_angle_weights(&rear, nullptr, nullptr, N.cue_az, N.cue_el, T.cue_az, T.cue_el);
    setRearTargets(renderer.rear_target[m], rear, strength);
  }
}
