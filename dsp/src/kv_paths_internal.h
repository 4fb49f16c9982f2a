#pragma once
/* Hot loops are built three times, for the x86-64 baseline, for AVX2/FMA and
 * for AVX-512, and run the widest the CPU supports. The choice is made at run
 * time rather than by load-time resolvers, so that tests can run the narrower
 * paths too (and ThreadSanitizer's builds, whose runtime is not up when such
 * resolvers run, keep every path). */

enum class KvPath { baseline, avx2, avx512 };

/* Whether this CPU can run the kernels of path. */
bool kv_path_supported(KvPath path);

/* The path the kernels take: the widest the CPU supports, unless a test chose another. */
KvPath kv_path();

/* For tests only: the kernels take path from now on. False, and nothing
 * changes, when the CPU cannot run it. */
bool kv_force_path(KvPath path);

#define KV_AVX2 __attribute__((target("arch=x86-64-v3")))
#define KV_AVX512 __attribute__((target("arch=x86-64-v4")))

/* The body of a kernel, inlined into its version for each path. */
#define KV_KERNEL __attribute__((always_inline)) inline

/* Defines void name params, which runs the version of name for the path
 * kv_path() names. */
#define KV_DISPATCH(name, params, args) \
  void name params {                    \
    switch (kv_path()) {                \
      case KvPath::avx512:              \
        return name##_avx512 args;      \
      case KvPath::avx2:                \
        return name##_avx2 args;        \
      case KvPath::baseline:            \
        break;                          \
    }                                   \
    name##_baseline args;               \
  }

/* Defines void name params, which runs name##_kernel args (a KV_KERNEL)
 * compiled for the path kv_path() names. */
#define KV_ON_EVERY_PATH(name, params, args)                  \
  KV_AVX512 void name##_avx512 params { name##_kernel args; } \
  KV_AVX2 void name##_avx2 params { name##_kernel args; }     \
  void name##_baseline params { name##_kernel args; }         \
  KV_DISPATCH(name, params, args)

/* As KV_ON_EVERY_PATH, for a kernel that is a template on the path (to
 * choose, say, its vector width). */
#define KV_ON_EVERY_PATH_BY_PATH(name, params, args)                          \
  KV_AVX512 void name##_avx512 params { name##_kernel<KvPath::avx512> args; } \
  KV_AVX2 void name##_avx2 params { name##_kernel<KvPath::avx2> args; }       \
  void name##_baseline params { name##_kernel<KvPath::baseline> args; }       \
  KV_DISPATCH(name, params, args)
