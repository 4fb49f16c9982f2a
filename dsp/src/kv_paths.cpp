#include <cpuid.h>

#include <atomic>

#include "kv_paths_internal.h"

namespace {

constexpr int kNotChosen = -1;

// Racing first calls store the same path, so relaxed order suffices.
std::atomic<int> path_in_use{kNotChosen};

// The x86-64-v3 features that __builtin_cpu_supports cannot name under every
// compiler: MOVBE and F16C (CPUID leaf 1, ECX bits 22 and 29) and LZCNT
// (leaf 0x80000001, ECX bit 5).
bool has_v3_extras() {
  unsigned a = 0, b = 0, c = 0, d = 0;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & (1u << 22)) || !(c & (1u << 29))) return false;
  return __get_cpuid(0x80000001u, &a, &b, &c, &d) && (c & (1u << 5));
}

// The features of x86-64-v3 and x86-64-v4, asked one by one: Clang does not
// take the level names.
bool has_v3() {
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi") &&
         __builtin_cpu_supports("bmi2") && has_v3_extras();
}

bool has_v4() {
  return has_v3() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512cd") && __builtin_cpu_supports("avx512dq") &&
         __builtin_cpu_supports("avx512vl");
}

KvPath widest_supported() {
  if (kv_path_supported(KvPath::avx512)) return KvPath::avx512;
  return kv_path_supported(KvPath::avx2) ? KvPath::avx2 : KvPath::baseline;
}

}  // namespace

bool kv_path_supported(KvPath path) {
  __builtin_cpu_init();
  switch (path) {
    case KvPath::avx512:
      return has_v4();
    case KvPath::avx2:
      return has_v3();
    case KvPath::baseline:
      return true;
  }
  return false;
}

KvPath kv_path() {
  int path = path_in_use.load(std::memory_order_relaxed);
  if (path == kNotChosen) {
    path = static_cast<int>(widest_supported());
    path_in_use.store(path, std::memory_order_relaxed);
  }
  return static_cast<KvPath>(path);
}

bool kv_force_path(KvPath path) {
  if (!kv_path_supported(path)) return false;
  path_in_use.store(static_cast<int>(path), std::memory_order_relaxed);
  return true;
}
