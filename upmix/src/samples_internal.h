#pragma once
// Loops over one channel's frame shared by the engine and its stages.

namespace m2n {

inline void scaleSamples(float* x, int n, float gain) {
  for (int i = 0; i < n; ++i) x[i] *= gain;
}

}  // namespace m2n
