#pragma once
/* Allocation helpers shared by the kv_ modules. */

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

/* Prints the module's allocation-failure line to the standard error stream;
 * file is the module's source file as named in the message. */
inline void kv_report_alloc_failure(const char* file, int line) {
  std::fprintf(stderr, "ERROR: memory allocation failed -> %s: %d\n", file, line);
}

/* Zero-filled floats on a cache line (so vector loads never straddle two);
 * null when count is not positive or memory is short. Freed with free(). */
inline float* kv_alloc_floats(long count) {
  constexpr size_t kLine = 64;
  if (count <= 0 || static_cast<unsigned long>(count) > (SIZE_MAX - kLine) / sizeof(float)) return nullptr;
  const size_t bytes = (static_cast<size_t>(count) * sizeof(float) + kLine - 1) / kLine * kLine;
  void* p = std::aligned_alloc(kLine, bytes);
  if (p) std::memset(p, 0, bytes);
  return static_cast<float*>(p);
}

/* Frees *p and nulls it; harmless on null. */
template <typename T>
inline void kv_free_ptr(T*& p) {
  std::free(p);
  p = nullptr;
}
