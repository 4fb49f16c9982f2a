// Renderer throughput as the binaural playback sets it up: 16 loudspeaker
// channels, blocks of 2048 samples at 48 kHz, room convolution with 1-second
// responses on both ears, headphone equaliser and both subwoofer outputs;
// the argument is how many of the channels are muted.

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "kv.h"
#include "testsupport/bench_table.h"

namespace {

constexpr int kBlock = 2048, kChannels = 16, kIrLen = 48000;
constexpr double kFs = 48000.0;

void BM_Renderer16(benchmark::State& state) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> dist(-0.1f, 0.1f);
  std::vector<std::vector<float>> irs(2 * kChannels, std::vector<float>(kIrLen));
  for (auto& ir : irs)
    for (float& v : ir) v = dist(rng);
  HrtfParams p;
  kv_hrtf_default_params(&p);
  p.fs = 48000.0f;
  p.block = kBlock;
  p.channels = kChannels;
  p.rir_len = kIrLen;
  p.flags = KV_HRTF_ROOM | KV_HRTF_HEADPHONE_EQ | KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2 | KV_HRTF_WOOFER_COMP |
            KV_HRTF_WOOFER_LIMIT;
  const int muted = static_cast<int>(state.range(0));
  for (int k = 0; k < kChannels; ++k) {
    p.mute[k] = k < muted;
    p.azimuth[k] = 22.5f * static_cast<float>(k) - 180.0f;
    p.rir_left[k] = irs[static_cast<size_t>(2 * k)].data();
    p.rir_right[k] = irs[static_cast<size_t>(2 * k + 1)].data();
  }
  auto c = std::make_unique<HrtfConfig>();
  auto s = std::make_unique<HrtfState>();
  if (kv_hrtf_init(c.get(), s.get(), &p) != 0) {
    state.SkipWithError("set-up failed");
    return;
  }
  // Input blocks made beforehand and looped; the renderer filters its
  // inputs in place, so each block is copied in.
  constexpr int kInputBlocks = 4;
  std::vector<std::vector<float>> source(kInputBlocks * kChannels, std::vector<float>(kBlock));
  for (auto& v : source)
    for (float& x : v) x = dist(rng);
  std::vector<std::vector<float>> in(kChannels, std::vector<float>(kBlock)),
      out(4, std::vector<float>(kBlock));
  std::vector<float*> ins, outs;
  for (auto& v : in) ins.push_back(v.data());
  for (auto& v : out) outs.push_back(v.data());
  size_t block = 0;
  for (auto _ : state) {
    for (size_t k = 0; k < in.size(); ++k) in[k] = source[(block % kInputBlocks) * kChannels + k];
    ++block;
    for (auto& v : out) std::fill(v.begin(), v.end(), 0.0f);
    kv_hrtf_process(c.get(), s.get(), ins.data(), outs.data());
    benchmark::DoNotOptimize(outs[0]);
  }
  state.counters["realtime"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kFs, benchmark::Counter::kIsRate);
  kv_hrtf_free(c.get(), s.get());
}
BENCHMARK(BM_Renderer16)->ArgName("muted")->Arg(0)->Arg(8)->Unit(benchmark::kMillisecond);

[[maybe_unused]] const bool registered =
    voq_bench::addRow({"binaural renderer, 16 channels, 1 s room responses (x real time)",
                       "BM_Renderer16/muted:0",
                       "",
                       kBlock / kFs,
                       {voq_bench::Target::at_least, 25.0}}) &&
    voq_bench::addRow({"binaural renderer, 8 of the 16 channels muted (x real time)",
                       "BM_Renderer16/muted:8",
                       "",
                       kBlock / kFs,
                       {voq_bench::Target::none, 0.0}});

}  // namespace
