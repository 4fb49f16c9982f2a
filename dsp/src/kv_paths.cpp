#include <atomic>

#include "kv_paths_internal.h"

namespace {

constexpr int kNotChosen = -1;

// Racing first calls store the same path, so relaxed order suffices.
std::atomic<int> path_in_use{kNotChosen};

KvPath widest_supported() {
  if (kv_path_supported(KvPath::avx512)) return KvPath::avx512;
  return kv_path_supported(KvPath::avx2) ? KvPath::avx2 : KvPath::baseline;
}

}  // namespace

bool kv_path_supported(KvPath path) {
  __builtin_cpu_init();
  switch (path) {
    case KvPath::avx512:
      return __builtin_cpu_supports("x86-64-v4");
    case KvPath::avx2:
      return __builtin_cpu_supports("x86-64-v3");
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
