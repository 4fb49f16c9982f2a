/* Submission of a 16-loudspeaker, 4-position measurement at 48 kHz (3 s
 * sweeps with 1 s of silence) against a plain FFTW deconvolution of the same
 * recordings; prints the ratio of the two times at the end. */

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "cal.h"

namespace {

constexpr int kMics = 4;
constexpr int kSpks = 16;
constexpr float kFs = 48000.0f;

struct Measurement {
  CalState state{};
  CalBuffers buffers{};
  std::vector<std::vector<float>> recordings; /* [mic * kSpks + spk] */

  Measurement() {
    CalInitParams p{};
    p.fs = kFs;
    p.nmic = kMics;
    p.nspk = kSpks;
    p.segment_len = static_cast<int32_t>(4 * kFs);
    p.pad_len = static_cast<int32_t>(kFs);
    p.f_start = 20.0f;
    p.f_end = 24000.0f;
    p.ir_len_ms = 500.0f;
    p.axis_resolution = 3.0f;
    p.axis_density = 6.0f;
    p.neq = 12;
    if (cal_init(&state, &buffers, &p) != 0) {
      fprintf(stderr, "cal_init failed\n");
      std::abort();
    }
    /* Each recording: the excitation delayed, scaled and with an echo. */
    const int len = state.segment_len;
    for (int k = 0; k < kMics * kSpks; ++k) {
      std::vector<float> r(static_cast<size_t>(len), 0.0f);
      const int delay = 50 + 37 * k, echo = delay + 700;
      for (int i = delay; i < len; ++i) r[i] += 0.5f * buffers.excitation[i - delay];
      for (int i = echo; i < len; ++i) r[i] -= 0.1f * buffers.excitation[i - echo];
      recordings.push_back(std::move(r));
    }
  }
  ~Measurement() { cal_free(&state, &buffers); }
};

Measurement& measurement() {
  static Measurement m;
  return m;
}

void BM_CalSubmitResponses(benchmark::State& st) {
  Measurement& m = measurement();
  for (auto _ : st) {
    for (int mic = 0; mic < kMics; ++mic) {
      for (int spk = 0; spk < kSpks; ++spk) {
        const std::vector<float>& r = m.recordings[static_cast<size_t>(mic * kSpks + spk)];
        cal_submitresponses(&m.state, &m.buffers, nullptr, nullptr, r.data(), static_cast<int32_t>(r.size()),
                            0.0f, mic, spk, 0);
      }
    }
    benchmark::ClobberMemory();
  }
}

/* The same deconvolution with FFTW: recording 20 ms into the buffer, r2c,
 * product with the regularised inverse of the excitation, c2r. */
void BM_PlainFftwDeconvolution(benchmark::State& st) {
  Measurement& m = measurement();
  const int n = m.state.fft_seg.n;
  const int lead = static_cast<int>(kFs * 0.02f);
  const int len = m.state.segment_len;
  float* in = fftwf_alloc_real(static_cast<size_t>(n));
  fftwf_complex* spectrum = fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1));
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, in, spectrum, FFTW_MEASURE);
  fftwf_plan backward = fftwf_plan_dft_c2r_1d(n, spectrum, in, FFTW_MEASURE);

  std::vector<std::complex<float>> inverse(static_cast<size_t>(n / 2 + 1));
  std::copy(m.buffers.excitation, m.buffers.excitation + n, in);
  fftwf_execute(forward);
  double mean_power = 0.0;
  for (int k = 0; k <= n / 2; ++k)
    mean_power += spectrum[k][0] * spectrum[k][0] + spectrum[k][1] * spectrum[k][1];
  const double floor = 1e-6 * mean_power / (n / 2);
  for (int k = 0; k <= n / 2; ++k) {
    const std::complex<double> x(spectrum[k][0], spectrum[k][1]);
    inverse[static_cast<size_t>(k)] = std::complex<float>(std::conj(x) / (std::max(std::norm(x), floor) * n));
  }

  std::vector<std::vector<float>> out(kMics * kSpks, std::vector<float>(static_cast<size_t>(n)));
  for (auto _ : st) {
    for (size_t k = 0; k < out.size(); ++k) {
      const std::vector<float>& r = m.recordings[k];
      std::fill(in, in + lead, 0.0f);
      std::copy(r.begin(), r.end(), in + lead);
      std::fill(in + lead + len, in + n, 0.0f);
      fftwf_execute(forward);
      auto* bins = reinterpret_cast<std::complex<float>*>(spectrum);
      for (int b = 0; b <= n / 2; ++b) bins[b] *= inverse[static_cast<size_t>(b)];
      fftwf_execute(backward);
      std::copy(in, in + n, out[k].begin());
    }
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(backward);
  fftwf_free(in);
  fftwf_free(spectrum);
}

BENCHMARK(BM_CalSubmitResponses)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainFftwDeconvolution)->Unit(benchmark::kMillisecond)->MinTime(3.0);

/* Console output plus the real time per iteration of each benchmark. */
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times[run.run_name.function_name] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto lib = reporter.times.find("BM_CalSubmitResponses");
  const auto plain = reporter.times.find("BM_PlainFftwDeconvolution");
  if (lib != reporter.times.end() && plain != reporter.times.end() && plain->second > 0.0) {
    printf("cal_submitresponses / plain FFTW: %.2f (%d responses of %d samples)\n",
           lib->second / plain->second, kMics * kSpks, measurement().state.segment_len);
  }
  benchmark::Shutdown();
  return 0;
}
