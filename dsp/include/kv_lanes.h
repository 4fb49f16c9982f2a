#pragma once
/* C++ helpers that run up to four independent signals in step, one per
 * element of a vector of four floats: their recursions overlap, while the
 * element operations round as the scalar ones do, so each signal comes out
 * bit for bit as if processed alone (code using them is built for the
 * baseline instruction set, which has no fused multiply-add). */

#ifdef __cplusplus

namespace kv_lanes {

typedef float v4 __attribute__((vector_size(16)));
typedef int vi4 __attribute__((vector_size(16)));

constexpr int kMax = 4;

/* Sample i of the first L signals; the other elements are zero. */
template <int L, typename Pointer>
inline v4 gather(const Pointer* x, int i) {
  v4 v{};
  for (int l = 0; l < L; ++l) v[l] = x[l][i];
  return v;
}

template <int L>
inline void scatter(float* const* x, int i, const v4& v) {
  for (int l = 0; l < L; ++l) x[l][i] = v[l];
}

inline v4 abs(const v4& v) { return reinterpret_cast<v4>(reinterpret_cast<vi4>(v) & 0x7fffffff); }

/* Calls kernel.template run<L>() with L = lanes (1 to kMax). */
template <typename Kernel>
void withLanes(int lanes, Kernel& kernel) {
  switch (lanes) {
    case 1:
      return kernel.template run<1>();
    case 2:
      return kernel.template run<2>();
    case 3:
      return kernel.template run<3>();
    default:
      return kernel.template run<kMax>();
  }
}

}  // namespace kv_lanes

#endif
