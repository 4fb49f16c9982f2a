#pragma once
/* Rounding shared by the kv_ modules: to nearest, halves away from zero. */

#include <cmath>
#include <cstdint>

inline int32_t kv_round_samples(float value) { return static_cast<int32_t>(std::round(value)); }
