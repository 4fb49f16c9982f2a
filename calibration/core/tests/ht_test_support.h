#pragma once
// Shared by the head-tracking tests: the set-up record as the test-signal
// start fills it, and reference rotations computed independently of the
// library.

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "ht.h"

namespace httest {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRawStep = 2000.0 / 32768.0;

inline ht_config defaultConfig() {
  ht_config c{};
  c.sample_rate = 48000.0f;
  c.block_frames = 2048;
  c.os_major = 12;
  c.enable = 1;
  c.invert_rotation = 1;
  c.rate_hz = 50;
  c.gyro_scale = 1.0f;
  c.rate_limit_dps = 1000.0f;
  c.dead_band_dps = 1.5f;
  c.tracking_range_deg = 30.0f;
  c.centering_dps = 0.0f;
  c.centering_min_deg = 0.0f;
  c.centering_max_deg = 30.0f;
  return c;
}

struct Q {
  double w, x, y, z;
};

inline Q product(const Q& a, const Q& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

/* Rotation by `deg` about a unit axis. */
inline Q rotation(std::array<double, 3> axis, double deg) {
  const double h = 0.5 * deg * kPi / 180.0;
  return {std::cos(h), axis[0] * std::sin(h), axis[1] * std::sin(h), axis[2] * std::sin(h)};
}

inline Q of(const ht_quat& q) { return {q.w, q.x, q.y, q.z}; }

/* Turn angle of a rotation in degrees, 0..180 (either sign of the quaternion). */
inline double turnDeg(const ht_quat& q) {
  const double n = std::sqrt(q.w * q.w + double{q.x} * q.x + double{q.y} * q.y + double{q.z} * q.z);
  return 2.0 * std::acos(std::min(1.0, std::fabs(q.w) / n)) * 180.0 / kPi;
}

/* Signed turn about z of a rotation about z, degrees. */
inline double yawDeg(const ht_quat& q) { return 2.0 * std::atan2(double{q.z}, q.w) * 180.0 / kPi; }

inline void expectQuat(const ht_quat& actual, const Q& expected, double tolerance, const char* label = "") {
  // q and -q are one rotation
  const double sign =
      (actual.w * expected.w + actual.x * expected.x + actual.y * expected.y + actual.z * expected.z) < 0.0
          ? -1.0
          : 1.0;
  EXPECT_NEAR(actual.w, sign * expected.w, tolerance) << label;
  EXPECT_NEAR(actual.x, sign * expected.x, tolerance) << label;
  EXPECT_NEAR(actual.y, sign * expected.y, tolerance) << label;
  EXPECT_NEAR(actual.z, sign * expected.z, tolerance) << label;
}

}  // namespace httest
