/* Quaternion arithmetic of the head tracking. */

#include <cmath>

#include "ht_internal.h"

namespace ht {

// The order of the factors matters: i times j gives k, but j times i gives -k.
Quat multiply(const Quat& a, const Quat& b) {
  return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

Quat inverse(const Quat& q) {
  // The squared norm makes the inverse right for lengths other than 1: w = 2 alone gives 2 / 4 =
  // 0.5. A zero quaternion has no inverse.
  const double n2 = q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z;
  return {q.w / n2, -q.x / n2, -q.y / n2, -q.z / n2};
}

Quat normalised(const Quat& q) {
  const double n = std::sqrt(q.w * q.w + q.x * q.x + q.y * q.y + q.z * q.z);
  return {q.w / n, q.x / n, q.y / n, q.z / n};
}

}  // namespace ht
