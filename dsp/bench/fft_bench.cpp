// Forward plus inverse real transform of kv_fft against FFTW (single
// precision, one thread, measured plans). Prints the time ratio per size.

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kv_fft.h"

namespace {

std::vector<float> noise(int n) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = uniform(random);
  return x;
}

void BM_KvFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FftSetup setup{};
  if (kv_fft_alloc(&setup, 0, n) != 0) {
    state.SkipWithError("allocation failed");
    return;
  }
  kv_fft_init(&setup, 0, n, 0, 0);
  std::vector<float> x = noise(n), spectrum(n), y(n);
  for (auto _ : state) {
    kv_fft_complex(x.data(), spectrum.data(), n, setup.costab, setup.bitrev);
    kv_fft_realpack(spectrum.data(), y.data(), n, setup.costab, setup.bitrev);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
  kv_fft_free(&setup);
}

void BM_Fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  float* x = fftwf_alloc_real(n);
  float* y = fftwf_alloc_real(n);
  fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
  fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, x, spectrum, FFTW_MEASURE);
  fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, y, FFTW_MEASURE);
  const std::vector<float> input = noise(n);
  std::copy(input.begin(), input.end(), x);
  for (auto _ : state) {
    fftwf_execute(forward);
    fftwf_execute(inverse);
    benchmark::DoNotOptimize(y);
    benchmark::ClobberMemory();
  }
  fftwf_destroy_plan(forward);
  fftwf_destroy_plan(inverse);
  fftwf_free(x);
  fftwf_free(y);
  fftwf_free(spectrum);
}

// Repeated runs, since the machine may be shared: the ratios use the fastest.
BENCHMARK(BM_KvFft)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18)->Repetitions(5);
BENCHMARK(BM_Fftw)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 18)->Repetitions(5);

// Prints as usual and keeps the fastest time per iteration of each
// benchmark and size for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      const auto key = std::make_pair(run.run_name.function_name, run.run_name.args);
      const double time = run.GetAdjustedRealTime();
      const auto found = fastest_.find(key);
      if (found == fastest_.end() || time < found->second) fastest_[key] = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios() const {
    std::printf("\nkv_fft_complex + kv_fft_realpack time / FFTW time (fastest runs):\n");
    for (const char* size : {"1024", "16384", "262144"}) {
      const auto kv = fastest_.find({"BM_KvFft", size});
      const auto fftw = fastest_.find({"BM_Fftw", size});
      if (kv != fastest_.end() && fftw != fastest_.end())
        std::printf("  n = %-7s %.2f\n", size, kv->second / fftw->second);
    }
  }

 private:
  std::map<std::pair<std::string, std::string>, double> fastest_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
