// The analysis views' heaviest recomputations on a measurement of 16
// loudspeakers at 4 positions at 48 kHz: one full Overview (every
// loudspeaker, "Sum", the power mean and the equaliser overlay, bass
// management off and on) and one clarity analysis with its fit.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "clarity_analysis.h"
#include "overview_curves.h"
#include "testsupport/bench_table.h"

namespace {

constexpr int kMics = 4;
constexpr int kSpks = 16;
constexpr float kFs = 48000.0f;

// The main pair with a decaying response per pair (written into its
// buffers; no sweep is measured) and a project of all loudspeakers with an
// equaliser cell each, a subwoofer, 1/6-octave smoothing and a 500 ms
// window.
struct Measurement {
  ProjectState project{};

  // Fills the library's main state and buffers as well as the project, and the two must agree:
  // counts, sample rate, subwoofer mask and equaliser cells are set on both sides.
  Measurement() {
    CalInitParams p{};
    p.fs = kFs;
    p.nmic = kMics;
    p.nspk = kSpks;
    // Bit 15 marks loudspeaker index 15, the last of the 16, as the subwoofer; the project takes
    // the same mask below.
    p.lfe_mask = 0x8000;
    // Two seconds at 48 kHz are 96000 samples, followed by a pad of 48000.
    p.segment_len = static_cast<int32_t>(2 * kFs);
    p.pad_len = static_cast<int32_t>(kFs);
    p.f_start = 20.0f;
    p.f_end = 24000.0f;
    p.ir_len_ms = 500.0f;
    p.axis_resolution = 6.0f;
    p.axis_density = 18.0f;
    p.neq = 12;
    CalState* cal = cal_main_state();
    CalBuffers* buffers = cal_main_buffers();
    if (cal_init(cal, buffers, &p) != 0) {
      std::fprintf(stderr, "cal_init failed\n");
      std::abort();
    }
    cal->eq_gain = 1.0f;
    // The fixed seed gives the same responses on every run, so timings are taken on the same data.
    std::mt19937 random(1);
    std::normal_distribution<float> normal(0.0f, 0.05f);
    // The decay per sample is 10^(-3/19200): after 0.4 s, or 19200 samples, the amplitude has
    // fallen to 0.001, which is -60 dB.
    const double perSample = std::pow(10.0, -3.0 / (0.4 * kFs));
    for (int m = 0; m < kMics; ++m) {
      for (int s = 0; s < kSpks; ++s) {
        // The direct sound arrives 7 samples later at each further microphone: 40 samples past the
        // offset at microphone 0 and 61 at microphone 3. The decay written from there has to end
        // within the fft_seg.n samples cleared on the next line.
        float* ir = buffers->ir[m][s] + cal->ir_offset + 40 + 7 * m;
        std::fill(buffers->ir[m][s], buffers->ir[m][s] + cal->fft_seg.n, 0.0f);
        // The first sample is a full-scale direct sound of 1; the rest is noise with a standard
        // deviation of 0.05 under the decay.
        for (int i = 0; i < cal->ir_len; ++i)
          ir[i] = static_cast<float>((i == 0 ? 1.0f : normal(random)) * std::pow(perSample, i));
      }
    }

    MeasurementSettings& ms = project.measurement;
    ms.nchan_mic = kMics;
    ms.nchan_spk = kSpks;
    ms.subs = p.lfe_mask;
    ms.sfreq_Hz = kFs;
    ms.bm_xo_spk = 2;
    MainSettings& main = project.main;
    // Sixteen set bits include every loudspeaker, and the four below every microphone, so the
    // views have the full set to work through.
    main.spk_include = 0xFFFF;
    main.mic_include = 0xF;
    main.spk_select = 0;
    main.ir_stop_ms = 500.0f;
    main.f_min_Hz = 20.0f;
    main.f_max_Hz = 20000.0f;
    main.max_dB = 10.0f;
    main.range_dB = 60.0f;
    main.smoothing = 2;
    project.overview = {kMics, 1, 0, 1, 1, 20};
    DspParams& mixer = project.dsp;
    mixer.neq = 12;
    mixer.apply_trim = mixer.apply_eq = 1;
    const CalXover xover{1, 4, 80.0f, 0, 0, 0, 0};
    for (int s = 0; s < kSpks; ++s) {
      // The frequencies run from 1000 Hz at loudspeaker 0 to 2500 Hz at loudspeaker 15, so no two
      // loudspeakers share the same equaliser curve.
      mixer.eq_cells[s][0] = {5, 1000.0f + 100.0f * s, 3.0f, 2.0f};
      for (int c = 0; c < p.neq; ++c) {
        // The library is given its cells separately from the mixer record. Cell 0 is the mixer's
        // own, and the other eleven are type 0 with no gain.
        const EqCell cell = c == 0 ? mixer.eq_cells[s][0] : EqCell{0, 1000.0f, 0.0f, 1.0f};
        cal_updateparams(s, c, cell, 0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, xover);
      }
    }
    project.clarity.spk_include = 0xFFFF;
    project.clarity.mic = kMics;  // "Mean"
    project.clarity.band = 2;
    project.clarity.ir_stop_ms = 500.0f;
    for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
      mixer.er_ms[b] = 20.0f;
      mixer.r_gain_dB[b] = -6.0f;
      mixer.r_rt60_ms[b] = 500.0f;
    }
  }
};

// Built on the first call, ahead of the timed loops, and shared by all four benchmarks. It must
// stay a single object, because its constructor fills the library's one main pair.
Measurement& measurement() {
  static Measurement m;
  return m;
}

void overview(benchmark::State& st, int32_t bassManagement) {
  Measurement& m = measurement();
  // The project is shared, so the switch is set on every run; otherwise it would keep what the
  // previous benchmark left.
  m.project.dsp.apply_bm = bassManagement;
  const LoudspeakerKinds counts{15, 0, 1, 2};
  // Allocated once outside the loop, so iterations reuse the curves and their construction is not
  // timed.
  FrequencyCurves curves(OVERVIEW_CURVES_MAX);
  for (auto _ : st) {
    // Planning is inside the loop and so part of the measured time.
    const OverviewResult result = computeOverview(m.project, planOverview(m.project, counts, kSpks), curves);
    if (result.failure) st.SkipWithError(result.failure.message.c_str());
    // Handing over a value from the last curve keeps the compiler from dropping the computation as
    // unused.
    benchmark::DoNotOptimize(curves[curves.size() - 1].values[0]);
  }
}
void BM_OverviewRecomputation(benchmark::State& st) { overview(st, 0); }
void BM_OverviewRecomputationBassManaged(benchmark::State& st) { overview(st, 1); }

void BM_ClarityAnalysisWithFit(benchmark::State& st) {
  Measurement& m = measurement();
  m.project.dsp.apply_bm = 0;
  // The work area and the curves are reused by all iterations, so setting them up is not part of
  // the time.
  ClarityWork work;
  ClarityCurves curves;
  for (auto _ : st) {
    // The true asks for the fit as well; BM_ClarityFitAlone passes false here and times the fit by
    // itself.
    const ClarityRun run = runClarityAnalysis(m.project, {}, true, work, curves);
    if (run.failure) st.SkipWithError(run.failure.message.c_str());
    benchmark::DoNotOptimize(curves.roomModel[0]);
  }
}

void BM_ClarityFitAlone(benchmark::State& st) {
  Measurement& m = measurement();
  m.project.dsp.apply_bm = 0;
  ClarityWork work;
  ClarityCurves curves;
  // One untimed analysis supplies the room response that every timed fit then starts from.
  runClarityAnalysis(m.project, {}, false, work, curves);
  std::vector<float> response(static_cast<size_t>(curves.blocks));
  // The curve is in dB and the fit is given power values: -30 dB becomes 0.001.
  for (size_t i = 0; i < response.size(); ++i) response[i] = std::pow(10.0f, curves.roomResponse[i] / 10.0f);
  for (auto _ : st) {
    const ClarityFit fit = fitClarity(response.data(), curves.blocks, kFs, 20.0f);
    benchmark::DoNotOptimize(fit);
  }
}

// Each benchmark runs for at least two seconds. The rows below refer to these functions by name as
// text, so a rename has to be made in both places.
BENCHMARK(BM_OverviewRecomputation)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_OverviewRecomputationBassManaged)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ClarityAnalysisWithFit)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ClarityFitAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Plain times: no peer and no real-time figure.
[[maybe_unused]] const bool registered =
    voq_bench::addRow({"Overview, 16 loudspeakers x 4 positions at 48 kHz",
                       "BM_OverviewRecomputation",
                       "",
                       0.0,
                       {voq_bench::Target::none, 0.0}}) &&
    voq_bench::addRow({"Overview with bass management",
                       "BM_OverviewRecomputationBassManaged",
                       "",
                       0.0,
                       {voq_bench::Target::none, 0.0}}) &&
    voq_bench::addRow({"clarity analysis with fit, 16 x 4",
                       "BM_ClarityAnalysisWithFit",
                       "",
                       0.0,
                       {voq_bench::Target::none, 0.0}}) &&
    voq_bench::addRow({"clarity fit alone", "BM_ClarityFitAlone", "", 0.0, {voq_bench::Target::none, 0.0}});

}  // namespace
