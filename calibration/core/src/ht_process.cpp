/* The per-block orientation step of the auralization callback: read and
 * parse the sensor, integrate its angular rate into the target, let the
 * centre follow the head and derive the orientation relative to it.
 * Real-time: no allocation, lock, blocking or printing. */

#include <algorithm>
#include <cmath>

#include "ht_internal.h"

namespace {

constexpr double kRadPerSecPerStep = 0.0010652645; /* 2000/32768 deg/s per step */
constexpr double kDegPerRad = 57.295776;
constexpr double kLimitedRateDps = 180.0;
constexpr double kSmallestDeviation = 0.0001; /* of s² = 1 - R.w² */

int16_t littleEndian16(const uint8_t* bytes) {
  return static_cast<int16_t>(static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void readSensor(ht_state* state) {
  const long got = ht::readPort(state->fd, ht_rx_buffer + ht_rx_count, HT_RX_BUFFER_BYTES - ht_rx_count);
  if (got > 0) {
    ht_rx_count = static_cast<uint16_t>(ht_rx_count + got);
    state->second_gyro_frames += ht::parseFrames(state);
  }
  if (++state->second_blocks == state->blocks_per_second) {
    state->second_blocks = 0;
    state->gyro_frame_rate = state->second_gyro_frames;
    state->second_gyro_frames = 0;
    ht::publishGyroFrameRate(state->gyro_frame_rate);
  }
}

/* target += ½ target ⊗ (0, ω) · Δt, renormalised, with ω from the latest
 * angular-rate frame: rescaled to 180 deg/s above the limit, zero below the
 * dead band. */
void integrateRate(ht_state* state) {
  const uint8_t* rates = ht_frame_slot(state, HT_FRAME_TYPE_GYRO);
  const double scale = state->gyro_scale * kRadPerSecPerStep;
  double wx = littleEndian16(rates) * scale, wy = littleEndian16(rates + 2) * scale;
  double wz = littleEndian16(rates + 4) * scale;
  const double m = std::sqrt(wx * wx + wy * wy + wz * wz) * kDegPerRad;
  if (m > state->rate_limit_dps) {
    const double f = kLimitedRateDps / m;
    wx *= f, wy *= f, wz *= f;
  } else if (m < state->dead_band_dps) {
    wx = wy = wz = 0.0;
  }
  const ht::Quat q = ht::fromRecord(state->target);
  const ht::Quat dq = ht::multiply(q, {0.0, wx, wy, wz});
  const double k = 0.5 * state->block_seconds;
  state->target =
      ht::toRecord(ht::normalised({q.w + dq.w * k, q.x + dq.x * k, q.y + dq.y * k, q.z + dq.z * k}));
}

/* The deviation φ of the head from the centre after one centring step and
 * the range limit, in degrees. */
double followedDeviation(const ht_state& state, double phi) {
  const double magnitude = std::fabs(phi);
  double followed = magnitude;
  if (state.centering_min_deg <= magnitude && magnitude <= state.centering_max_deg)
    followed -= state.centering_deg;
  followed = std::max(std::min(followed, static_cast<double>(state.tracking_range_deg)), 0.0);
  return phi < 0.0 ? -followed : followed;
}

/* Moves the centre about the axis of the deviation so that the head is at
 * most tracking_range_deg away from it. */
void followCentre(ht_state* state) {
  const ht::Quat target = ht::fromRecord(state->target);
  const ht::Quat r = ht::multiply(ht::inverse(target), ht::fromRecord(state->center));
  const double s2 = 1.0 - r.w * r.w;
  if (s2 <= kSmallestDeviation) return;
  double phi = 2.0 * std::acos(r.w) * kDegPerRad;
  if (phi > 180.0) phi -= 360.0;
  phi = followedDeviation(*state, phi);
  if (phi < 0.0) phi += 360.0;
  const double c = std::cos(0.5 * phi / kDegPerRad);
  const double f = std::sqrt((1.0 - c * c) / s2);
  const ht::Quat followed = ht::normalised({c, f * r.x, f * r.y, f * r.z});
  state->center = ht::toRecord(ht::multiply(target, followed));
}

}  // namespace

void ht_reset_orientation(void) {
  ht_state* state = ht::activeRecord();
  if (state == nullptr) return;
  state->block_count = 0;
  state->second_blocks = 0;
  state->second_gyro_frames = 0;
  state->relative = state->target;
  state->center = state->target;
  ht::publishRelative(state->relative);
}

void ht_process_block(void) {
  ht_state* state = ht::activeRecord();
  if (state == nullptr) return;
  ht::takeRefreshedParameters(state);
  if (state->enable == 0) {
    ht::discardPublishedTarget();
    ht_reset_orientation();
    return;
  }
  if (state->skip_hardware == 0) {
    readSensor(state);
    integrateRate(state);
  } else {
    ht::takePublishedTarget(&state->target);
  }
  if (state->centering_deg > 0.1f || state->tracking_range_deg < 180.0f) followCentre(state);
  state->relative =
      ht::toRecord(ht::multiply(ht::inverse(ht::fromRecord(state->center)), ht::fromRecord(state->target)));
  state->block_count += 1;
  ht::publishRelative(state->relative);
}

void ht_applied_rotation(ht_quat* rotation, float* azimuth_sign, float* elevation_sign) {
  const ht_state* state = ht::activeRecord();
  if (state == nullptr) {
    *rotation = ht::kIdentity;
    *azimuth_sign = 1.0f;
    *elevation_sign = 1.0f;
    return;
  }
  const ht::Quat relative = ht::fromRecord(state->relative);
  *rotation = ht::toRecord(ht::normalised(state->invert_rotation != 0 ? ht::inverse(relative) : relative));
  *azimuth_sign = state->mirror_azimuth != 0 ? -1.0f : 1.0f;
  *elevation_sign = state->mirror_elevation != 0 ? -1.0f : 1.0f;
}
