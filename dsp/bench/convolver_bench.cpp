// Convolver throughput in the configuration of the headphone auralization:
// eight convolvers, blocks of 2048 samples, 1-second responses at 48 kHz;
// zita-convolver on the same responses and blocks for comparison (one level
// of 2048-sample partitions, processed in the calling thread). The counter
// "realtime" is how many times faster than real time one core runs it.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <zita-convolver.h>

#include <random>
#include <vector>

#include "kv.h"

namespace {

constexpr int kBlock = 2048;
constexpr int kIrLen = 48000;
constexpr int kConvolvers = 8;
constexpr double kFs = 48000.0;

std::vector<std::vector<float>> responses(int count, int length, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<std::vector<float>> r(static_cast<size_t>(count),
                                    std::vector<float>(static_cast<size_t>(length)));
  for (auto& ir : r)
    for (size_t i = 0; i < ir.size(); ++i)
      ir[i] = dist(rng) * std::exp(-6.9f * static_cast<float>(i) / length);
  return r;
}

void countRealtime(benchmark::State& state) {
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kFs, benchmark::Counter::kIsRate);
}

// How the responses are loaded before every block. The auralization's audio
// callback loads each convolver's response before every block: the same one
// while nothing moves, a different one every block while it glides towards
// a new one.
enum class Reload { none, same, changed };

// The response of convolver c in block b: two sets take turns when they
// change.
template <typename Set>
auto& responseOf(Set (&irs)[2], Reload reload, long b, int c) {
  return irs[reload == Reload::changed ? b % 2 : 0][static_cast<size_t>(c)];
}

void BM_KvConvolver(benchmark::State& state, Reload reload) {
  const std::vector<std::vector<float>> irs[2] = {responses(kConvolvers, kIrLen, 1),
                                                  responses(kConvolvers, kIrLen, 2)};
  std::vector<RirConvSetup> setup(kConvolvers);
  std::vector<RirConvFilter> filter(kConvolvers);
  std::vector<RirConvWork> work(kConvolvers);
  for (int c = 0; c < kConvolvers; ++c) {
    kv_rirconv_init(&setup[c], &filter[c], &work[c], kBlock, kIrLen);
    kv_rirconv_set_ir(&setup[c], filter[c].target, work[c].time, irs[0][static_cast<size_t>(c)].data());
  }
  std::vector<float> in(kBlock, 0.25f), out(kBlock);
  long block = 0;
  for (auto _ : state) {
    ++block;
    for (int c = 0; c < kConvolvers; ++c) {
      if (reload != Reload::none)
        kv_rirconv_set_ir(&setup[c], filter[c].target, work[c].time,
                          responseOf(irs, reload, block, c).data());
      kv_rirconv_process(&setup[c], &filter[c], &work[c], in.data(), out.data(), 0);
    }
    benchmark::DoNotOptimize(out.data());
  }
  countRealtime(state);
  for (int c = 0; c < kConvolvers; ++c) kv_rirconv_free(&setup[c], &filter[c], &work[c]);
}
BENCHMARK_CAPTURE(BM_KvConvolver, process, Reload::none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KvConvolver, reload_same, Reload::same)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KvConvolver, reload_changed, Reload::changed)->Unit(benchmark::kMillisecond);

// zita-convolver's update of its impulse data transforms every partition of
// the response, as kv_rirconv_set_ir does for a changed one (it has no
// shortcut for an unchanged one). Its interface takes non-const samples.
void BM_ZitaConvolver(benchmark::State& state, Reload reload) {
  std::vector<std::vector<float>> irs[2] = {responses(kConvolvers, kIrLen, 1),
                                            responses(kConvolvers, kIrLen, 2)};
  Convproc conv;
  if (conv.configure(kConvolvers, kConvolvers, kIrLen, kBlock, kBlock, kBlock, 0.0f) != 0) {
    state.SkipWithError("zita-convolver configure failed");
    return;
  }
  for (int c = 0; c < kConvolvers; ++c)
    conv.impdata_create(static_cast<uint32_t>(c), static_cast<uint32_t>(c), 1,
                        irs[0][static_cast<size_t>(c)].data(), 0, kIrLen);
  conv.start_process(0, SCHED_OTHER);
  long block = 0;
  for (auto _ : state) {
    ++block;
    for (int c = 0; c < kConvolvers; ++c) {
      if (reload != Reload::none)
        conv.impdata_update(static_cast<uint32_t>(c), static_cast<uint32_t>(c), 1,
                            responseOf(irs, reload, block, c).data(), 0, kIrLen);
      std::fill(conv.inpdata(static_cast<uint32_t>(c)), conv.inpdata(static_cast<uint32_t>(c)) + kBlock,
                0.25f);
    }
    conv.process(true);
    benchmark::DoNotOptimize(conv.outdata(0));
  }
  countRealtime(state);
  conv.stop_process();
  conv.cleanup();
}
BENCHMARK_CAPTURE(BM_ZitaConvolver, process, Reload::none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZitaConvolver, reload_same, Reload::same)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZitaConvolver, reload_changed, Reload::changed)->Unit(benchmark::kMillisecond);

}  // namespace
