#pragma once
// The head orientation the Auralization tab shows: yaw, pitch and roll in
// degrees of a rotation quaternion (w taken in single precision). The
// pitch's arcsine argument is held to [-1, 1], which rounding can leave.

#include "ht.h"

struct HeadReadOut {
  double yawDeg, pitchDeg, rollDeg;
};

HeadReadOut headReadOutOf(const ht_quat& q);
