/*
 * Checks a real-input FFT and its windowed overlap-add forms against a direct DFT, FFTW and
 * hand-worked values. Tables owns the setup of one transform size, and the forward results are
 * unpacked into ordinary bins before they are compared with a reference. The transform tests are
 * repeated on each path that OnEveryPath supplies, while the window tests run once. The streaming
 * tests push a signal through analysis and synthesis frame by frame and expect it back delayed.
 */
#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "kv_fft.h"
#include "on_every_path.h"

namespace {

using Spectrum = std::vector<std::complex<double>>;

// Tables of one transform size, owned by the test.
struct Tables {
  // The order matters: alloc prepares the setup, the window pointer is then aimed at the vector,
  // and init fills the values through it. Only half the span is stored because the window is
  // symmetric.
  explicit Tables(int n, int hop = 0, int span = 0, bool window = false) {
    EXPECT_EQ(kv_fft_alloc(&setup, hop, n), 0);
    windowValues.resize(span / 2);  // exactly the window, so that reads outside it show under ASan
    setup.window = windowValues.data();
    kv_fft_init(&setup, hop, n, span, window ? 1 : 0);
  }
  ~Tables() { kv_fft_free(&setup); }
  // A copy would free the same setup twice, and its window pointer would still aim into the other
  // object's vector.
  Tables(const Tables&) = delete;
  Tables& operator=(const Tables&) = delete;

  FftSetup setup{};
  std::vector<float> windowValues;
};

std::vector<float> randomSignal(int n, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (float& v : x) v = uniform(random);
  return x;
}

std::vector<float> forward(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  Tables tables(n);
  std::vector<float> packed(n);
  kv_fft_complex(x.data(), packed.data(), n, tables.setup.costab, tables.setup.bitrev);
  return packed;
}

// The packed spectrum as bins 0 .. n/2.
Spectrum unpack(const std::vector<float>& packed) {
  const size_t n = packed.size();
  Spectrum bins(n / 2 + 1);
  // The bins at 0 and n/2 of a real signal have no imaginary part, so the packed form keeps both
  // real values in slots 0 and 1. Every other bin k sits at 2k and 2k + 1. For n = 2 the loop
  // below has nothing to do.
  bins[0] = packed[0];
  bins[n / 2] = packed[1];
  for (size_t k = 1; k < n / 2; ++k) bins[k] = {packed[2 * k], packed[2 * k + 1]};
  return bins;
}

Spectrum naiveDft(const std::vector<float>& x) {
  const size_t n = x.size();
  Spectrum bins(n / 2 + 1);
  // The negative exponent and the lack of scaling fix the convention the forward transform has to
  // follow. Reducing k * m modulo n keeps the angle within one turn, so large products do not cost
  // precision.
  for (size_t k = 0; k <= n / 2; ++k) {
    std::complex<double> sum = 0.0;
    for (size_t m = 0; m < n; ++m)
      sum += double(x[m]) * std::polar(1.0, -2.0 * M_PI * double((k * m) % n) / n);
    bins[k] = sum;
  }
  return bins;
}

Spectrum fftwDouble(const std::vector<float>& x) {
  const int n = static_cast<int>(x.size());
  std::vector<double> in(x.begin(), x.end());
  Spectrum bins(n / 2 + 1);
  // FFTW_ESTIMATE does not touch the arrays while planning, so the input can be filled beforehand;
  // the measuring planner modes would overwrite it.
  fftw_plan plan =
      fftw_plan_dft_r2c_1d(n, in.data(), reinterpret_cast<fftw_complex*>(bins.data()), FFTW_ESTIMATE);
  fftw_execute(plan);
  fftw_destroy_plan(plan);
  return bins;
}

// Relative L2 distance of two spectra.
double distance(const Spectrum& have, const Spectrum& want) {
  // The error is relative to want, which must not be all zero, and have needs at least as many
  // bins.
  double error = 0.0, norm = 0.0;
  for (size_t k = 0; k < want.size(); ++k) {
    error += std::norm(have[k] - want[k]);
    norm += std::norm(want[k]);
  }
  return std::sqrt(error / norm);
}

class FftPaths : public OnEveryPath {};
INSTANTIATE_ON_EVERY_PATH(FftPaths);

TEST_P(FftPaths, ForwardEqualsNaiveDft) {
  // The direct sum grows with n squared, so it stops at 2048; the larger sizes are compared with
  // FFTW below.
  for (int n = 4; n <= 2048; n *= 2) {
    SCOPED_TRACE(n);
    const std::vector<float> x = randomSignal(n, n);
    EXPECT_LT(distance(unpack(forward(x)), naiveDft(x)), 1e-6);
  }
}

TEST_P(FftPaths, ForwardEqualsFftwAndInverseRestoresTheInput) {
  for (int n = 2; n <= 1 << 16; n *= 2) {
    SCOPED_TRACE(n);
    const std::vector<float> x = randomSignal(n, 100 + n);
    Tables tables(n);
    std::vector<float> packed(n), back(n);
    kv_fft_complex(x.data(), packed.data(), n, tables.setup.costab, tables.setup.bitrev);
    EXPECT_LT(distance(unpack(packed), fftwDouble(x)), 1e-6);
    // Despite its name, this call is the inverse transform. The result is compared with x
    // directly, so the 1/n scaling must already be included.
    kv_fft_realpack(packed.data(), back.data(), n, tables.setup.costab, tables.setup.bitrev);
    double worst = 0.0;
    for (int i = 0; i < n; ++i) worst = std::max(worst, double(std::fabs(back[i] - x[i])));
    EXPECT_LT(worst, 2e-6);
  }
}

// Every path runs the same operations in the same order, so their results agree bit for bit.
TEST_P(FftPaths, SameBitsAsTheBaseline) {
  // The lambda runs twice, on the path under test and on the baseline. Its seeds depend only on n,
  // so both runs see identical input.
  auto transforms = [] {
    std::vector<float> all;
    for (int n = 2; n <= 1 << 14; n *= 2) {
      const std::vector<float> x = randomSignal(n, 300 + n);
      Tables tables(n);
      std::vector<float> packed(n), back(n);
      kv_fft_complex(x.data(), packed.data(), n, tables.setup.costab, tables.setup.bitrev);
      kv_fft_realpack(packed.data(), back.data(), n, tables.setup.costab, tables.setup.bitrev);
      all.insert(all.end(), packed.begin(), packed.end());
      all.insert(all.end(), back.begin(), back.end());
    }
    return all;
  };
  // Comparing bit patterns also tells 0.0 from -0.0, which float equality would treat as the same.
  EXPECT_EQ(bitsOf(transforms()), bitsOf(onBaseline(transforms)));
}

TEST_P(FftPaths, HandWorkedSpectra) {
  const int n = 8;
  std::vector<float> impulse(n, 0.0f);
  impulse[0] = 1.0f;
  // An impulse has the value 1 in every bin. The two leading ones are bins 0 and 4, followed by
  // the real and imaginary parts of bins 1 to 3.
  EXPECT_EQ(forward(impulse), (std::vector<float>{1, 1, 1, 0, 1, 0, 1, 0}));

  std::vector<float> ones(n, 1.0f), alternating(n), sine(n), cosine(n);
  for (int m = 0; m < n; ++m) {
    alternating[m] = m % 2 ? -1.0f : 1.0f;
    sine[m] = static_cast<float>(std::sin(2.0 * M_PI * m / n));
    cosine[m] = static_cast<float>(std::cos(2.0 * M_PI * m / n));
  }
  auto expectSpectrum = [](const std::vector<float>& have, std::vector<float> want) {
    for (size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(have[i], want[i], 1e-6) << i;
  };
  // With n = 8 a constant puts 8 in slot 0, and the alternating signal puts it in slot 1, the
  // Nyquist bin. One period of a sine gives bin 1 the value -4i, which lands in slot 3; a cosine
  // gives +4 in slot 2.
  expectSpectrum(forward(ones), {8, 0, 0, 0, 0, 0, 0, 0});
  expectSpectrum(forward(alternating), {0, 8, 0, 0, 0, 0, 0, 0});
  expectSpectrum(forward(sine), {0, 0, 0, -4, 0, 0, 0, 0});
  expectSpectrum(forward(cosine), {0, 0, 4, 0, 0, 0, 0, 0});
}

TEST(Fft, TablesAndWindow) {
  Tables tables(1024, 512, 1024, true);
  const FftSetup& s = tables.setup;
  EXPECT_EQ(s.offset, 0);
  EXPECT_EQ(s.bitrev[1], 512);
  // Ten bits are reversed for n = 1024: 6 is 0000000110, which reads backwards as 0110000000, or
  // 384.
  EXPECT_EQ(s.bitrev[6], 384);
  EXPECT_NEAR(s.costab[256], 0.0f, 1e-7);
  // The cosine table covers five quarters of a turn, 1280 entries, so an index moved on by a
  // quarter turn never has to wrap.
  EXPECT_NEAR(s.costab[5 * 256 - 1], std::cos(2.0 * M_PI * 1279 / 1024), 1e-6);
  // Squaring shows that the window is the square root of a sine, sampled half a step off the edge
  // so that its first value is not zero.
  EXPECT_NEAR(s.window[0] * s.window[0], std::sin(M_PI * 0.5 / 1024), 1e-7);
  EXPECT_NEAR(s.window[511] * s.window[511], std::sin(M_PI * 511.5 / 1024), 1e-6);
}

// Streams a signal through analysis and overlap-add synthesis with frames of
// the last span input samples, advanced by hop; returns the output blocks.
std::vector<float> overlapAdd(const std::vector<float>& input, const FftSetup& setup, float mix, bool mixed) {
  const int hop = setup.hop, span = setup.span;
  std::vector<float> frame(span, 0.0f), accum(span, 0.0f), spectrum(setup.n), work(setup.n), output;
  for (size_t at = 0; at + hop <= input.size(); at += hop) {
    // The frame slides left by one hop and the newest samples go in at the end. It starts out
    // silent, so early frames contain zeros.
    std::copy(frame.begin() + hop, frame.end(), frame.begin());
    std::copy(input.begin() + at, input.begin() + at + hop, frame.end() - hop);
    if (mixed) {
      kv_fft_forward_winmix(frame.data(), spectrum.data(), work.data(), mix, setup);
      kv_fft_inverse_winmix(spectrum.data(), accum.data(), work.data(), mix, setup);
    } else {
      kv_fft_forward_win(frame.data(), spectrum.data(), work.data(), setup);
      kv_fft_inverse_win(spectrum.data(), accum.data(), work.data(), setup);
    }
    output.insert(output.end(), accum.begin(), accum.begin() + hop);
    // The tail of accum is not cleared after the shift, so the last hop samples still hold old
    // values. The inverse must therefore overwrite those samples and add only to the ones before
    // them.
    std::copy(accum.begin() + hop, accum.end(), accum.begin());
  }
  return output;
}

struct OverlapCase {
  // The label becomes part of the test name, so it has to be unique and free of spaces and
  // punctuation.
  const char* label;
  int hop, n, span;
  bool mixed;
  float mix;
};

class FftOverlapAdd : public ::testing::TestWithParam<OverlapCase> {};

// Analysis and synthesis windows overlap-add to one: the output is the input
// delayed by the span less one hop.
TEST_P(FftOverlapAdd, RebuildsTheInputDelayed) {
  const OverlapCase& c = GetParam();
  // Building the tables for a short span prints a warning; the capture keeps it out of the test
  // log.
  testing::internal::CaptureStderr();
  Tables tables(c.n, c.hop, c.span, true);
  testing::internal::GetCapturedStderr();
  const std::vector<float> input = randomSignal(12 * c.hop, 5);
  const std::vector<float> output = overlapAdd(input, tables.setup, c.mix, c.mixed);
  const int delay = c.span - c.hop;
  // Checks start one full span in, past the frames that still hold initial silence. The delay is
  // 512 for the plain case, 64 for the zero-padded one and 256 for the short span.
  for (size_t i = c.span; i < output.size(); ++i) ASSERT_NEAR(output[i], input[i - delay], 2e-6) << i;
}

INSTANTIATE_TEST_SUITE_P(Frames, FftOverlapAdd,
                         ::testing::Values(OverlapCase{"Plain", 512, 1024, 1024, false, 0.0f},
                                           OverlapCase{"ZeroPadded", 64, 256, 128, false, 0.0f},
                                           OverlapCase{"MixedNone", 512, 1024, 1024, true, 0.0f},
                                           OverlapCase{"MixedFull", 512, 1024, 1024, true, 1.0f},
                                           OverlapCase{"ShortSpan", 512, 1024, 768, false, 0.0f}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(Fft, MixOfZeroEqualsThePlainWindow) {
  Tables tables(256, 64, 128, true);
  const std::vector<float> frame = randomSignal(128, 9);
  // The accumulators start at 0.5 rather than zero, so a difference in how the two inverses treat
  // earlier content would show.
  std::vector<float> plain(256), mixed(256), work(256), accumPlain(128, 0.5f), accumMixed(128, 0.5f);
  kv_fft_forward_win(frame.data(), plain.data(), work.data(), tables.setup);
  kv_fft_forward_winmix(frame.data(), mixed.data(), work.data(), 0.0f, tables.setup);
  EXPECT_EQ(plain, mixed);
  kv_fft_inverse_win(plain.data(), accumPlain.data(), work.data(), tables.setup);
  // Both inverses read the same spectrum, so the first must leave it unchanged for the comparison
  // to hold.
  kv_fft_inverse_winmix(plain.data(), accumMixed.data(), work.data(), 0.0f, tables.setup);
  EXPECT_EQ(accumPlain, accumMixed);
}

TEST(Fft, ShortSpanWarnsAndRisesOverTheOverlap) {
  testing::internal::CaptureStderr();
  Tables tables(1024, 512, 768, true);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "WARNING: CT: Untested code to initialize window span\n");
  const FftSetup& s = tables.setup;
  // Neighbouring frames share only 256 samples, so the window climbs over those and stays at 1 for
  // the rest of the stored half, up to index 383.
  const int rise = 768 - 512;
  EXPECT_NEAR(std::pow(s.window[0], 2.0f), std::sin(0.5 * M_PI / 2 / rise), 1e-6);
  EXPECT_NEAR(std::pow(s.window[rise - 1], 2.0f), std::sin((rise - 0.5) * M_PI / 2 / rise), 1e-6);
  for (int i = rise; i < 384; ++i) ASSERT_EQ(s.window[i], 1.0f) << i;
}

TEST(FftDeathTest, MixedFormsNeedHalfOverlap) {
  // The span of 1000 is not twice the hop of 512, so both mixed forms must end the process with
  // status 255. EXPECT_EXIT runs each call in a child process, which lets the second check follow
  // the first.
  Tables tables(1024, 512, 1000, true);
  std::vector<float> buffer(1024), spectrum(1024), work(1024);
  EXPECT_EXIT(kv_fft_forward_winmix(buffer.data(), spectrum.data(), work.data(), 0.5f, tables.setup),
              ::testing::ExitedWithCode(255), "");
  EXPECT_EXIT(kv_fft_inverse_winmix(spectrum.data(), buffer.data(), work.data(), 0.5f, tables.setup),
              ::testing::ExitedWithCode(255), "");
}

}  // namespace
