/*
 * Converts a quaternion, taken to be of unit length, into three angles in degrees.
 */
#include "head_read_out.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;
constexpr double kHalfPi = 1.5707963267948966;

}  // namespace

HeadReadOut headReadOutOf(const ht_quat& q) {
  const double w = static_cast<float>(q.w), x = q.x, y = q.y, z = q.z;
  // Rounding can carry the sine just past 1; the clamp keeps both square roots below real. With t
  // = 0.5 the second angle is -30.
  const double t = std::clamp(2.0 * (w * y - z * x), -1.0, 1.0);
  return {std::atan2(2.0 * (w * z + x * y), 1.0 - 2.0 * (y * y + z * z)) * kDegreesPerRadian,
          -(2.0 * std::atan2(std::sqrt(1.0 + t), std::sqrt(1.0 - t)) - kHalfPi) * kDegreesPerRadian,
          std::atan2(2.0 * (w * x + y * z), 1.0 - 2.0 * (x * x + y * y)) * kDegreesPerRadian};
}
