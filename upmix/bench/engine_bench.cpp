// Upmix of stereo to 9.1.6 at 48 kHz in 512-sample frames on one thread.
// realtime_factor: seconds of audio processed per second of processing.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "m2n.h"
#include "testsupport/bench_table.h"

namespace {

// Frames of stereo to 9.1.6; with changing_params a parameter record with
// another depth is posted before every frame, as a slider being moved does.
void upmix(benchmark::State& state, bool changing_params) {
  M2nOpenConfig config;
  M2nParams params;
  m2n_default_params(&config, &params);
  config.input_format = M2N_LAYOUT_2_0;
  config.output_format = M2N_LAYOUT_9_1_6;
  config.sample_rate = 48000.0f;
  M2nHandle* engine = nullptr;
  if (m2n_open(&engine, &config, &params) != M2N_OK) {
    state.SkipWithError("open failed");
    return;
  }
  const int frame = config.frame_size;
  // A few seconds of noise, looped, so the detectors see a varying signal.
  constexpr int kFrames = 256;
  std::mt19937 random(1);
  std::normal_distribution<float> normal(0.0f, 0.1f);
  std::vector<float> left(kFrames * frame), right(kFrames * frame);
  for (size_t i = 0; i < left.size(); ++i) {
    const float common = normal(random);
    left[i] = common + 0.5f * normal(random);
    right[i] = common + 0.5f * normal(random);
  }
  std::vector<std::vector<float>> out(config.output_channels, std::vector<float>(frame));
  float* outputs[M2N_MAX_OUTPUTS];
  for (int c = 0; c < config.output_channels; ++c) outputs[c] = out[c].data();

  int f = 0;
  for (auto _ : state) {
    if (changing_params) {
      params.depth = f % 2 ? 0.4f : 0.6f;
      m2n_post_params(engine, &params);
    }
    const float* inputs[2] = {left.data() + f * frame, right.data() + f * frame};
    m2n_process(engine, inputs, outputs);
    benchmark::DoNotOptimize(outputs[0][0]);
    f = (f + 1) % kFrames;
  }
  const double audioSeconds = static_cast<double>(frame) / config.sample_rate;
  state.counters["realtime_factor"] =
      benchmark::Counter(audioSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  m2n_close(engine);
}
void BM_UpmixStereoTo916(benchmark::State& state) { upmix(state, false); }
void BM_UpmixStereoTo916NewParamsEveryFrame(benchmark::State& state) { upmix(state, true); }
BENCHMARK(BM_UpmixStereoTo916)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_UpmixStereoTo916NewParamsEveryFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

[[maybe_unused]] const bool registered =
    voq_bench::addRow({"upmix stereo to 9.1.6 at 48 kHz (x real time)",
                       "BM_UpmixStereoTo916",
                       "",
                       512 / 48000.0,
                       {voq_bench::Target::at_least, 100.0}}) &&
    voq_bench::addRow({"upmix, a new parameter record every frame (x real time)",
                       "BM_UpmixStereoTo916NewParamsEveryFrame",
                       "",
                       512 / 48000.0,
                       {voq_bench::Target::none, 0.0}});

}  // namespace
