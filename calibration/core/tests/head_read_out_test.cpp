// The Auralization tab's head read-out against rotations of known angles.

#include "head_read_out.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The rotation about z by yaw, then y by pitch, then x by roll (degrees).
ht_quat rotation(double yaw, double pitch, double roll) {
  const double a = yaw * kPi / 360, b = pitch * kPi / 360, c = roll * kPi / 360;
  return {
      std::cos(a) * std::cos(b) * std::cos(c) + std::sin(a) * std::sin(b) * std::sin(c),
      static_cast<float>(std::cos(a) * std::cos(b) * std::sin(c) - std::sin(a) * std::sin(b) * std::cos(c)),
      static_cast<float>(std::cos(a) * std::sin(b) * std::cos(c) + std::sin(a) * std::cos(b) * std::sin(c)),
      static_cast<float>(std::sin(a) * std::cos(b) * std::cos(c) - std::cos(a) * std::sin(b) * std::sin(c))};
}

TEST(HeadReadOut, GivesTheAnglesOfARotationWithPitchNegated) {
  for (const auto& [yaw, pitch, roll] :
       {std::array<double, 3>{0, 0, 0}, {30, 20, -10}, {-135, 60, 75}, {170, -45, 5}}) {
    const HeadReadOut r = headReadOutOf(rotation(yaw, pitch, roll));
    EXPECT_NEAR(r.yawDeg, yaw, 1e-3);
    EXPECT_NEAR(r.pitchDeg, -pitch, 1e-3);
    EXPECT_NEAR(r.rollDeg, roll, 1e-3);
  }
}

TEST(HeadReadOut, PitchAtTheEndsStaysANumber) {
  // Slightly more than a unit quaternion: the arcsine argument leaves [-1, 1].
  for (float s : {1.0f, -1.0f}) {
    const ht_quat q{0.70710683, 0.0f, s * 0.70710683f, 0.0f};
    ASSERT_GT(std::fabs(2.0 * static_cast<float>(q.w) * q.y), 1.0);
    const HeadReadOut r = headReadOutOf(q);
    EXPECT_FALSE(std::isnan(r.pitchDeg));
    EXPECT_NEAR(r.pitchDeg, -s * 90.0, 1e-9);
  }
}

}  // namespace
