// Convolver throughput in the configuration of the headphone auralization:
// eight convolvers, blocks of 2048 samples, 1-second responses at 48 kHz.
// zita-convolver runs the same responses, blocks and partitioning (one level
// of 2048-sample partitions, processed in the calling thread) at its best:
// vector mode and measured FFTW plans. The counter "realtime" is how many
// times faster than real time one core runs it.

#include <benchmark/benchmark.h>
#include <sched.h>
#include <zita-convolver.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kv.h"
#include "testsupport/bench_table.h"

namespace {

constexpr int kBlock = 2048;
constexpr int kIrLen = 48000;
constexpr int kConvolvers = 8;
constexpr double kFs = 48000.0;
constexpr unsigned kZitaOptions = Convproc::OPT_VECTOR_MODE | Convproc::OPT_FFTW_MEASURE;

using Responses = std::vector<std::vector<float>>;

Responses noise(int count, int length, unsigned seed, bool decaying) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  Responses r(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(length)));
  for (auto& x : r)
    for (size_t i = 0; i < x.size(); ++i)
      x[i] = dist(rng) * (decaying ? std::exp(-6.9f * static_cast<float>(i) / length) : 1.0f);
  return r;
}

// Two sets of responses that take turns when the response changes.
const Responses& responses(int set) {
  static const Responses sets[2] = {noise(kConvolvers, kIrLen, 1, true), noise(kConvolvers, kIrLen, 2, true)};
  return sets[set];
}

// Input blocks of every convolver, looped.
constexpr int kInputBlocks = 4;
const std::vector<float>& inputBlock(long block) {
  static const Responses blocks = noise(kInputBlocks, kBlock, 3, false);
  return blocks[static_cast<size_t>(block % kInputBlocks)];
}

// How the responses are loaded before every block. The auralization's audio
// callback loads each convolver's response before every block: the same one
// while nothing moves, a different one every block while it glides towards
// a new one.
enum class Reload { none, same, changed };

int setOf(Reload reload, long block) { return reload == Reload::changed ? static_cast<int>(block % 2) : 0; }

struct KvBank {
  std::vector<RirConvSetup> setup{kConvolvers};
  std::vector<RirConvFilter> filter{kConvolvers};
  std::vector<RirConvWork> work{kConvolvers};
  bool ok = true;
  KvBank() {
    for (int c = 0; c < kConvolvers; ++c) {
      ok = ok && kv_rirconv_init(&setup[c], &filter[c], &work[c], kBlock, kIrLen) == 0;
      if (ok) load(c, 0);
    }
  }
  ~KvBank() {
    for (int c = 0; c < kConvolvers; ++c) kv_rirconv_free(&setup[c], &filter[c], &work[c]);
  }
  void load(int c, int set) {
    kv_rirconv_set_ir(&setup[c], filter[c].target, work[c].time,
                      responses(set)[static_cast<size_t>(c)].data());
  }
  // One block of every convolver into out (kConvolvers blocks), after
  // loading the responses of set unless reload is none.
  void run(Reload reload, int set, long block, float* out) {
    for (int c = 0; c < kConvolvers; ++c) {
      if (reload != Reload::none) load(c, set);
      kv_rirconv_process(&setup[c], &filter[c], &work[c], inputBlock(block).data(), out + c * kBlock, 0);
    }
  }
};

// zita-convolver's impdata_update adds into the stored response: a
// replacement clears it first, and it cannot tell an unchanged response from
// a changed one. Its interface takes non-const samples.
struct ZitaBank {
  Convproc conv;
  Responses irs[2] = {responses(0), responses(1)};
  bool ok = false;
  ZitaBank() {
    conv.set_options(kZitaOptions);
    if (conv.configure(kConvolvers, kConvolvers, kIrLen, kBlock, kBlock, kBlock, 0.0f) != 0) return;
    for (int c = 0; c < kConvolvers; ++c)
      conv.impdata_create(static_cast<uint32_t>(c), static_cast<uint32_t>(c), 1,
                          irs[0][static_cast<size_t>(c)].data(), 0, kIrLen);
    ok = conv.start_process(0, SCHED_OTHER) == 0;
  }
  ~ZitaBank() {
    conv.stop_process();
    conv.cleanup();
  }
  void run(Reload reload, int set, long block, float* out) {
    for (uint32_t c = 0; c < kConvolvers; ++c) {
      if (reload != Reload::none) {
        conv.impdata_clear(c, c);
        conv.impdata_update(c, c, 1, irs[set][c].data(), 0, kIrLen);
      }
      std::copy(inputBlock(block).begin(), inputBlock(block).end(), conv.inpdata(c));
    }
    conv.process(true);
    if (out)
      for (uint32_t c = 0; c < kConvolvers; ++c)
        std::copy(conv.outdata(c), conv.outdata(c) + kBlock, out + c * kBlock);
  }
};

void countRealtime(benchmark::State& state) {
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kFs, benchmark::Counter::kIsRate);
}

void BM_KvConvolver(benchmark::State& state, Reload reload) {
  KvBank bank;
  if (!bank.ok) {
    state.SkipWithError("kv_rirconv_init failed");
    return;
  }
  std::vector<float> out(static_cast<size_t>(kConvolvers) * kBlock);
  long block = 0;
  for (auto _ : state) {
    ++block;
    bank.run(reload, setOf(reload, block), block, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  countRealtime(state);
}

void BM_ZitaConvolver(benchmark::State& state, Reload reload) {
  ZitaBank bank;
  if (!bank.ok) {
    state.SkipWithError("zita-convolver set-up failed");
    return;
  }
  state.SetLabel("OPT_VECTOR_MODE | OPT_FFTW_MEASURE");
  long block = 0;
  for (auto _ : state) {
    ++block;
    bank.run(reload, setOf(reload, block), block, nullptr);
    benchmark::DoNotOptimize(bank.conv.outdata(0));
  }
  countRealtime(state);
}

BENCHMARK_CAPTURE(BM_KvConvolver, process, Reload::none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZitaConvolver, process, Reload::none)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KvConvolver, reload_changed, Reload::changed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZitaConvolver, reload_changed, Reload::changed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KvConvolver, reload_unchanged, Reload::same)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ZitaConvolver, reload_unchanged, Reload::same)->Unit(benchmark::kMillisecond);

// Both banks through eight blocks with every response replaced before every
// block and changed every second block. zita-convolver computes the share of
// the older partitions one block ahead, so a changed response reaches its
// output a block later: the blocks right after a change are not compared.
voq_bench::Agreement convolversAgree() {
  KvBank kv;
  ZitaBank zita;
  if (!kv.ok || !zita.ok) return {HUGE_VAL, 0.0};
  std::vector<float> a(static_cast<size_t>(kConvolvers) * kBlock), b(a.size());
  voq_bench::Agreement result{0.0, 1.0};
  for (long block = 0; block < 8; ++block) {
    const int set = static_cast<int>(block / 2 % 2);
    kv.run(Reload::changed, set, block, a.data());
    zita.run(Reload::changed, set, block, b.data());
    if (block % 2 == 1)
      result = voq_bench::worse(result, voq_bench::compareOutputs(a.data(), b.data(), a.size()));
  }
  return result;
}

[[maybe_unused]] const bool registered =
    voq_bench::addRow({"kv_rirconv 8 x 1 s, blocks of 2048 (zita at its best)",
                       "BM_KvConvolver/process",
                       "BM_ZitaConvolver/process",
                       0.0,
                       {voq_bench::Target::at_most, 0.8}}) &&
    voq_bench::addRow({"kv_rirconv replacing changed responses",
                       "BM_KvConvolver/reload_changed",
                       "BM_ZitaConvolver/reload_changed",
                       0.0,
                       {voq_bench::Target::at_most, 1.0}}) &&
    voq_bench::addRow({"kv_rirconv reloading unchanged ones (kv skips them, zita cannot)",
                       "BM_KvConvolver/reload_unchanged",
                       "BM_ZitaConvolver/reload_unchanged",
                       0.0,
                       {voq_bench::Target::none, 0.0}}) &&
    voq_bench::addCheck("kv_rirconv against zita-convolver (OPT_VECTOR_MODE | OPT_FFTW_MEASURE)",
                        convolversAgree);

}  // namespace
