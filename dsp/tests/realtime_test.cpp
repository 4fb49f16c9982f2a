// Processing calls allocate nothing: every allocation of this test
// executable passes a counter that a test arms around the calls it checks.
// Under AddressSanitizer and ThreadSanitizer, whose runtimes own the
// allocator (and start after a malloc of the program would first run), the
// runtime's allocation hook counts; otherwise malloc and its kin do.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kv.h"
#include "stream_helpers.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KV_SANITIZER_ALLOCATOR 1
#endif
#endif

namespace {
// Volatile: compilers take the global operator new to touch no memory of the
// program, and would otherwise drop the store that arms the counter around it
// and the count it makes.
thread_local volatile bool armed = false;
thread_local volatile int allocations = 0;
inline void note() {
  if (armed) allocations = allocations + 1;
}
}  // namespace

#ifdef KV_SANITIZER_ALLOCATOR
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));
namespace {
[[maybe_unused]] const int hookInstalled = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, size_t) { note(); }, [](const volatile void*) {});
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
  note();
  return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
  note();
  return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
  note();
  return __libc_realloc(p, n);
}
void* aligned_alloc(size_t alignment, size_t n) {
  note();
  return __libc_memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
  note();
  *out = __libc_memalign(alignment, n);
  return *out ? 0 : 12;
}
}
#endif

namespace {

// Counts the allocations of the calls made inside it.
template <typename Calls>
int allocationsOf(Calls calls) {
  allocations = 0;
  armed = true;
  calls();
  armed = false;
  return allocations;
}

TEST(Realtime, CountingSeesAnAllocation) {
  // Through a volatile pointer: compilers may drop an allocation nothing reads.
  static void* volatile kept = nullptr;
  EXPECT_GT(allocationsOf([] { kept = std::malloc(16); }), 0);
  std::free(kept);
  EXPECT_GT(allocationsOf([] { kept = new std::vector<int>(100); }), 0);
  delete static_cast<std::vector<int>*>(kept);
}

TEST(Realtime, ProcessingAllocatesNothing) {
  std::mt19937 rng(1);
  const int block = 512;
  const auto ir = streams::noise(2000, rng, 0.1f);
  HrtfParams p;
  kv_hrtf_default_params(&p);
  p.fs = 48000.0f;
  p.block = block;
  p.channels = 16;
  p.rir_len = 2000;
  p.delay_interp = 1;
  p.flags = KV_HRTF_ROOM | KV_HRTF_HEADPHONE_EQ | KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2 | KV_HRTF_WOOFER_COMP |
            KV_HRTF_WOOFER_LIMIT;
  for (int k = 0; k < 16; ++k) {
    p.azimuth[k] = 22.5f * k - 180.0f;
    p.elevation[k] = k % 3 ? 30.0f : -20.0f;
    p.rir_left[k] = p.rir_right[k] = ir.data();
  }
  auto c = std::make_unique<HrtfConfig>();
  auto s = std::make_unique<HrtfState>();
  ASSERT_EQ(kv_hrtf_init(c.get(), s.get(), &p), 0);
  std::vector<std::vector<float>> in(16, streams::noise(block, rng)), out(4, std::vector<float>(block));
  std::vector<float*> ins, outs;
  for (auto& v : in) ins.push_back(v.data());
  for (auto& v : out) outs.push_back(v.data());

  // Eight partitions, the later ones summed ahead; two responses, so that a change reaches them mid-round.
  const std::vector<float> longIrs[2] = {streams::noise(4000, rng, 0.1f), streams::noise(4000, rng, 0.1f)};
  RirConvSetup cs{};
  RirConvFilter cf{};
  RirConvWork cw{};
  ASSERT_EQ(kv_rirconv_init(&cs, &cf, &cw, block, 4000), 0);

  EXPECT_EQ(allocationsOf([&] {
              for (int b = 0; b < 4; ++b) {
                p.yaw += 10.0f;
                c->flags ^= KV_HRTF_FRACTIONAL;
                kv_hrtf_update_geometry(&p, c.get());
                kv_hrtf_process(c.get(), s.get(), ins.data(), outs.data());
                kv_hrtf_process_core(c.get(), s.get(), ins.data(), outs.data(), 0);
                kv_hrtf_process_cues(c.get(), s.get(), ins.data(), 0);
                kv_hrtf_shape_direction(&p, 30.0f, 10.0f);
                kv_rirconv_set_ir(&cs, cf.target, cw.time, longIrs[b % 2].data());
                kv_rirconv_process(&cs, &cf, &cw, ins[0], outs[0], 1);
                kv_rirconv_set_ir(&cs, cf.target, cw.time, longIrs[(b + 1) % 2].data());
                kv_rirconv_process(&cs, &cf, &cw, ins[0], outs[0], 1);
                kv_rirconv_reset(cs.fft_size, &cf);
                DynMeters m;
                kv_dyn_get_meters(&s->dyn[0], &m);
              }
            }),
            0);
  kv_rirconv_free(&cs, &cf, &cw);
  kv_hrtf_free(c.get(), s.get());
}

}  // namespace
