#pragma once
/* Allocation helpers shared by the kv_ modules. */

#include <cstdio>
#include <cstdlib>

/* Prints the module's allocation-failure line to the standard error stream;
 * file is the module's source file as named in the message. */
inline void kv_report_alloc_failure(const char* file, int line) {
  std::fprintf(stderr, "ERROR: memory allocation failed -> %s: %d\n", file, line);
}

/* Zero-filled floats; null when count is not positive or memory is short. */
inline float* kv_alloc_floats(long count) {
  if (count <= 0) return nullptr;
  return static_cast<float*>(std::calloc(static_cast<size_t>(count), sizeof(float)));
}

/* Frees *p and nulls it; harmless on null. */
template <typename T>
inline void kv_free_ptr(T*& p) {
  std::free(p);
  p = nullptr;
}
