// Forward plus inverse real transform of kv_fft against FFTW (single
// precision, one thread, measured plans), from 2^10 to 2^20 points (the
// calibration's transform sizes).

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "kv_fft.h"
#include "testsupport/bench_table.h"

namespace {

// Times a kv_fft round trip and an FFTW round trip on the same noise, and separately checks that
// their results agree. Two owners hold the tables, plans and buffers, so set-up stays outside the
// timed loops. The benchmark registrations, the agreement check and the table rows all step
// through even powers of two between these two exponents. They have to stay in step, because the
// rows find the benchmarks by name.
constexpr int kSmallest = 10, kLargest = 20;

// The fixed seed gives the same samples for the same n on every call, so both libraries transform
// identical input.
std::vector<float> noise(int n) {
  std::mt19937 random(1);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> x(static_cast<size_t>(n));
  for (float& v : x) v = uniform(random);
  return x;
}

struct KvTables {
  FftSetup setup{};
  explicit KvTables(int n) {
    // Hop, span and window flag are 0 because the plain transforms need only the cosine and
    // bit-reversal tables. After a failed allocation the pointers stay null, which ok() detects.
    if (kv_fft_alloc(&setup, 0, n) == 0) kv_fft_init(&setup, 0, n, 0, 0);
  }
  ~KvTables() { kv_fft_free(&setup); }
  bool ok() const { return setup.costab != nullptr; }
};

struct FftwPair {
  float* x;
  float* y;
  fftwf_complex* spectrum;
  // Declared after the buffers because members are initialised in declaration order and the plans
  // capture the buffer addresses.
  fftwf_plan forward, inverse;
  FftwPair(int n, unsigned flags)
      : x(fftwf_alloc_real(static_cast<size_t>(n))),
        y(fftwf_alloc_real(static_cast<size_t>(n))),
        spectrum(fftwf_alloc_complex(static_cast<size_t>(n / 2 + 1))),
        forward(fftwf_plan_dft_r2c_1d(n, x, spectrum, flags)),
        inverse(fftwf_plan_dft_c2r_1d(n, spectrum, y, flags)) {}
  ~FftwPair() {
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(x);
    fftwf_free(y);
    fftwf_free(spectrum);
  }
};

void BM_KvFft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  KvTables tables(n);
  if (!tables.ok()) {
    state.SkipWithError("allocation failed");
    return;
  }
  std::vector<float> x = noise(n), spectrum(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (auto _ : state) {
    // The transforms must not work in place, hence three separate buffers.
    kv_fft_complex(x.data(), spectrum.data(), n, tables.setup.costab, tables.setup.bitrev);
    kv_fft_realpack(spectrum.data(), y.data(), n, tables.setup.costab, tables.setup.bitrev);
    benchmark::DoNotOptimize(y.data());
    benchmark::ClobberMemory();
  }
}

void BM_Fftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  FftwPair fftw(n, FFTW_MEASURE);
  const std::vector<float> input = noise(n);
  std::copy(input.begin(), input.end(), fftw.x);  // planning overwrote x
  for (auto _ : state) {
    // The real-to-complex plan leaves x intact, so one copy of the input serves every iteration;
    // the inverse may destroy spectrum, but the next forward run refills it.
    fftwf_execute(fftw.forward);
    fftwf_execute(fftw.inverse);
    benchmark::DoNotOptimize(fftw.y);
    benchmark::ClobberMemory();
  }
}

// A multiplier of 4 gives 1024, 4096, 16384 and so on up to 1048576.
BENCHMARK(BM_KvFft)->RangeMultiplier(4)->Range(1 << kSmallest, 1 << kLargest);
BENCHMARK(BM_Fftw)->RangeMultiplier(4)->Range(1 << kSmallest, 1 << kLargest);

// The spectra in kv_fft's packed form and the round trips (FFTW's inverse is
// unscaled) of every size.
voq_bench::Agreement transformsAgree() {
  voq_bench::Agreement result{0.0, 1.0};
  for (int bits = kSmallest; bits <= kLargest; bits += 2) {
    const int n = 1 << bits;
    KvTables tables(n);
    FftwPair fftw(n, FFTW_ESTIMATE);
    const std::vector<float> x = noise(n);
    std::vector<float> kvSpectrum(static_cast<size_t>(n)), kvBack(static_cast<size_t>(n));
    kv_fft_complex(x.data(), kvSpectrum.data(), n, tables.setup.costab, tables.setup.bitrev);
    kv_fft_realpack(kvSpectrum.data(), kvBack.data(), n, tables.setup.costab, tables.setup.bitrev);
    std::copy(x.begin(), x.end(), fftw.x);
    fftwf_execute(fftw.forward);
    std::vector<float> packed(static_cast<size_t>(n));
    // Bins 0 and n/2 of a real signal have no imaginary part, so they share the first two floats.
    // For n = 1024, bins 1 to 511 then fill floats 2 to 1023. Packing must precede the inverse,
    // which may overwrite spectrum.
    packed[0] = fftw.spectrum[0][0];
    packed[1] = fftw.spectrum[n / 2][0];
    for (int k = 1; k < n / 2; ++k) {
      packed[2 * static_cast<size_t>(k)] = fftw.spectrum[k][0];
      packed[2 * static_cast<size_t>(k) + 1] = fftw.spectrum[k][1];
    }
    fftwf_execute(fftw.inverse);
    for (int i = 0; i < n; ++i) fftw.y[i] /= static_cast<float>(n);
    result =
        voq_bench::worse(result, voq_bench::compareOutputs(kvSpectrum.data(), packed.data(), packed.size()));
    result = voq_bench::worse(result, voq_bench::compareOutputs(kvBack.data(), fftw.y, kvBack.size()));
  }
  return result;
}

[[maybe_unused]] const bool registered = [] {
  for (int bits = kSmallest; bits <= kLargest; bits += 2) {
    const std::string size = std::to_string(1 << bits);
    // 2^10 gets the limit 1.2, 2^12 has no target, and 2^14 upwards gets 1.0.
    const voq_bench::Target target = bits == 10   ? voq_bench::Target{voq_bench::Target::at_most, 1.2}
                                     : bits >= 14 ? voq_bench::Target{voq_bench::Target::at_most, 1.0}
                                                  : voq_bench::Target{voq_bench::Target::none, 0.0};
    // The names must match those the benchmark library builds from function and argument, such as
    // BM_KvFft/1024.
    voq_bench::addRow({"kv_fft forward + inverse, n = 2^" + std::to_string(bits), "BM_KvFft/" + size,
                       "BM_Fftw/" + size, 0.0, target});
  }
  return voq_bench::addCheck("kv_fft against FFTW, 2^10 to 2^20 points", transformsAgree);
}();

}  // namespace
