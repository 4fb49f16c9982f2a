#pragma once
// Hot loops are built three times, plain, for AVX2/FMA and for AVX-512, and
// the version is chosen at load time. ThreadSanitizer's runtime is not yet up
// when those load-time resolvers run, so its builds keep the plain version only.

#if defined(__SANITIZE_THREAD__)
#define KV_CLONES
#else
#define KV_CLONES __attribute__((target_clones("arch=x86-64-v4", "arch=x86-64-v3", "default")))
#endif
