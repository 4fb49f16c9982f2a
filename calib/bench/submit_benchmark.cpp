/* Submission of a 16-loudspeaker, 4-position measurement at 48 kHz (3 s
 * sweeps with 1 s of silence) against a plain FFTW deconvolution of the same
 * recordings. */

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "cal.h"
#include "testsupport/bench_table.h"

namespace {

constexpr int kMics = 4;
constexpr int kSpks = 16;
constexpr float kFs = 48000.0f;

// The fixture shared by both benchmarks and the agreement check, so that each works on the same
// recordings.
struct Measurement {
  CalState state{};
  CalBuffers buffers{};
  std::vector<std::vector<float>> recordings; /* [mic * kSpks + spk] */

  Measurement() {
    CalInitParams p{};
    p.fs = kFs;
    p.nmic = kMics;
    p.nspk = kSpks;
    // 192000 samples in all, the 48000 of silence in pad_len included; the transform length is the
    // next power of two, 262144.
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
      // Every pair gets its own delay, from 50 samples at k = 0 to 2381 at k = 63, with the echo
      // 700 later. The largest shift, 3081, is shorter than the 48000 samples of trailing silence,
      // so cutting at len loses none of the sweep.
      const int delay = 50 + 37 * k, echo = delay + 700;
      for (int i = delay; i < len; ++i) r[i] += 0.5f * buffers.excitation[i - delay];
      for (int i = echo; i < len; ++i) r[i] -= 0.1f * buffers.excitation[i - echo];
      recordings.push_back(std::move(r));
    }
  }
  ~Measurement() { cal_free(&state, &buffers); }
};

// Built on first use and kept until exit; callers fetch it before their timed loop, which keeps
// cal_init and the making of the recordings out of the timings.
Measurement& measurement() {
  static Measurement m;
  return m;
}

void submitAll(Measurement& m) {
  for (int mic = 0; mic < kMics; ++mic) {
    for (int spk = 0; spk < kSpks; ++spk) {
      const std::vector<float>& r = m.recordings[static_cast<size_t>(mic * kSpks + spk)];
      // Without an excitation the inverse spectrum stored by cal_init is reused, so a pass costs
      // only the 64 deconvolutions. Each call overwrites the response of its pair, so passes can
      // be repeated.
      cal_submitresponses(&m.state, &m.buffers, nullptr, nullptr, r.data(), static_cast<int32_t>(r.size()),
                          0.0f, mic, spk, 0);
    }
  }
}

void BM_CalSubmitResponses(benchmark::State& st) {
  Measurement& m = measurement();
  for (auto _ : st) {
    submitAll(m);
    benchmark::ClobberMemory();
  }
}

/* The same deconvolution with FFTW: recording 20 ms into the buffer, r2c,
 * product with the regularised inverse of the excitation, c2r. */
class PlainFftwDeconvolution {
 public:
  // Members are initialised in the order of their declaration: the plans need n_ and both arrays
  // first.
  PlainFftwDeconvolution(const Measurement& m, unsigned flags)
      : m_(m),
        n_(m.state.fft_seg.n),
        in_(fftwf_alloc_real(static_cast<size_t>(n_))),
        spectrum_(fftwf_alloc_complex(static_cast<size_t>(n_ / 2 + 1))),
        forward_(fftwf_plan_dft_r2c_1d(n_, in_, spectrum_, flags)),
        backward_(fftwf_plan_dft_c2r_1d(n_, spectrum_, in_, flags)),
        inverse_(static_cast<size_t>(n_ / 2 + 1)),
        out_(kMics * kSpks, std::vector<float>(static_cast<size_t>(n_))) {
    // Copied only after planning, because FFTW_MEASURE overwrites the arrays it plans on.
    std::copy(m.buffers.excitation, m.buffers.excitation + n_, in_);
    fftwf_execute(forward_);
    double mean_power = 0.0;
    for (int k = 0; k <= n_ / 2; ++k)
      mean_power += spectrum_[k][0] * spectrum_[k][0] + spectrum_[k][1] * spectrum_[k][1];
    // Bins weaker than a millionth of the mean power are divided by this floor instead of their
    // own power, so that the inverse stays bounded where the sweep has little energy.
    const double floor = 1e-6 * mean_power / (n_ / 2);
    for (int k = 0; k <= n_ / 2; ++k) {
      const std::complex<double> x(spectrum_[k][0], spectrum_[k][1]);
      // Above the floor conj(x) / |x|^2 is 1 / x. FFTW scales neither direction, so a round trip
      // multiplies by n_; dividing here saves a pass over the output.
      inverse_[static_cast<size_t>(k)] =
          std::complex<float>(std::conj(x) / (std::max(std::norm(x), floor) * n_));
    }
  }
  ~PlainFftwDeconvolution() {
    fftwf_destroy_plan(forward_);
    fftwf_destroy_plan(backward_);
    fftwf_free(in_);
    fftwf_free(spectrum_);
  }

  void run() {
    // 960 samples, the same lead that cal_submitresponses gives its responses, so the two outputs
    // line up sample by sample.
    const int lead = static_cast<int>(kFs * 0.02f);
    const int len = m_.state.segment_len;
    for (size_t k = 0; k < out_.size(); ++k) {
      const std::vector<float>& r = m_.recordings[k];
      std::fill(in_, in_ + lead, 0.0f);
      std::copy(r.begin(), r.end(), in_ + lead);
      // in_ still holds the previous response, as the backward transform writes there; the lead
      // and the 69184 samples after the recording must be cleared each time.
      std::fill(in_ + lead + len, in_ + n_, 0.0f);
      fftwf_execute(forward_);
      // fftwf_complex is a float pair with the layout of std::complex<float>.
      auto* bins = reinterpret_cast<std::complex<float>*>(spectrum_);
      for (int b = 0; b <= n_ / 2; ++b) bins[b] *= inverse_[static_cast<size_t>(b)];
      fftwf_execute(backward_);
      std::copy(in_, in_ + n_, out_[k].begin());
    }
  }

  // k is mic * kSpks + spk, as in the recordings.
  const std::vector<float>& response(size_t k) const { return out_[k]; }

 private:
  const Measurement& m_;
  const int n_;
  float* in_;
  fftwf_complex* spectrum_;
  fftwf_plan forward_, backward_;
  std::vector<std::complex<float>> inverse_;
  std::vector<std::vector<float>> out_;
};

void BM_PlainFftwDeconvolution(benchmark::State& st) {
  PlainFftwDeconvolution plain(measurement(), FFTW_MEASURE);
  for (auto _ : st) {
    plain.run();
    benchmark::ClobberMemory();
  }
}

/* Every response of both. */
voq_bench::Agreement responsesAgree() {
  Measurement& m = measurement();
  // FFTW_ESTIMATE plans without timing trials; speed does not matter for this check.
  PlainFftwDeconvolution plain(m, FFTW_ESTIMATE);
  submitAll(m);
  plain.run();
  voq_bench::Agreement result{0.0, 1.0};
  for (int mic = 0; mic < kMics; ++mic)
    for (int spk = 0; spk < kSpks; ++spk) {
      const std::vector<float>& reference = plain.response(static_cast<size_t>(mic * kSpks + spk));
      // Compares all n_ samples of a pair and keeps the worse result so far, so one bad pair
      // decides the outcome.
      result = voq_bench::worse(
          result, voq_bench::compareOutputs(m.buffers.ir[mic][spk], reference.data(), reference.size()));
    }
  return result;
}

BENCHMARK(BM_CalSubmitResponses)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_PlainFftwDeconvolution)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Initialising this constant does the registration; the check is added only when addRow returns
// true.
[[maybe_unused]] const bool registered =
    voq_bench::addRow({"cal_submitresponses 16 x 4 at 48 kHz, 4 s segments",
                       "BM_CalSubmitResponses",
                       "BM_PlainFftwDeconvolution",
                       0.0,
                       {voq_bench::Target::at_most, 1.2}}) &&
    voq_bench::addCheck("cal_submitresponses against a plain FFTW deconvolution", responsesAgree);

}  // namespace
