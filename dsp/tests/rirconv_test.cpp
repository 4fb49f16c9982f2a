// Room-response convolver against direct convolution in double precision and
// against the N-point overlap-save it stands for.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <utility>
#include <vector>

#include "kv.h"
#include "on_every_path.h"
#include "stream_helpers.h"

namespace {

using Signal = std::vector<float>;

struct Conv {
  RirConvSetup setup{};
  RirConvFilter filter{};
  RirConvWork work{};
  Conv(int block, int ir_len) { EXPECT_EQ(kv_rirconv_init(&setup, &filter, &work, block, ir_len), 0); }
  ~Conv() { kv_rirconv_free(&setup, &filter, &work); }
  void load(const Signal& ir) { kv_rirconv_set_ir(&setup, filter.target, work.time, ir.data()); }
  void process(const float* in, float* out, int accumulate = 0) {
    kv_rirconv_process(&setup, &filter, &work, in, out, accumulate);
  }
};

// y[n] = sum_m h[m] x[n - m] for the samples [from, from + count).
std::vector<double> direct(const Signal& x, const std::vector<double>& h, size_t from, size_t count) {
  std::vector<double> y(count, 0.0);
  for (size_t i = 0; i < count; ++i) {
    const size_t n = from + i;
    for (size_t m = 0; m < h.size() && m <= n; ++m) y[i] += h[m] * x[n - m];
  }
  return y;
}

std::vector<double> widen(const Signal& s) { return {s.begin(), s.end()}; }

void expectBlockNear(const float* got, const std::vector<double>& expected, double tolerance, size_t block) {
  for (size_t i = 0; i < expected.size(); ++i)
    ASSERT_NEAR(got[i], expected[i], tolerance) << "block " << block << ", sample " << i;
}

TEST(RirConv, SizesTheTransformFromBlockAndResponse) {
  struct Case {
    int block, ir_len, fft_size;
  };
  for (const Case& c :
       {Case{2048, 48000, 65536}, Case{2048, 96000, 131072}, Case{512, 1, 512}, Case{1, 1, 2}}) {
    Conv conv(c.block, c.ir_len);
    EXPECT_EQ(conv.setup.fft_size, c.fft_size);
    EXPECT_EQ(conv.setup.xfade, 1.0f);
  }
  RirConvSetup s{};
  RirConvFilter f{};
  RirConvWork w{};
  EXPECT_EQ(kv_rirconv_init(&s, &f, &w, 0, 10), -2);
  EXPECT_EQ(f.history, nullptr);
}

// The tests that reach the transform and product kernels run on every path.
class RirConvPaths : public OnEveryPath {};
INSTANTIATE_ON_EVERY_PATH(RirConvPaths);

TEST_P(RirConvPaths, EqualsDirectConvolutionForRandomResponsesAndBlocks) {
  struct Case {
    int block, ir_len;
  };
  const Case cases[] = {{2048, 3000}, {64, 1000}, {100, 37}, {37, 100},
                        {256, 256},   {16, 1},    {1, 5},    {512, 4096}};
  for (unsigned seed : {1u, 2u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", L " << c.block << ", M " << c.ir_len);
      std::mt19937 rng(seed);
      Conv conv(c.block, c.ir_len);
      const int blocks = std::max(6, 3 * (c.ir_len / c.block + 1));
      Signal x = streams::noise(c.block * blocks, rng);
      std::fill(x.end() - 2 * c.block, x.end(), 0.0f);  // the tail rings on into silence
      // A new response at random block boundaries, in force from that block.
      std::vector<double> h;
      std::bernoulli_distribution change(0.3);
      std::vector<float> out(static_cast<size_t>(c.block));
      for (int b = 0; b < blocks; ++b) {
        if (b == 0 || change(rng)) {
          const Signal ir = streams::noise(c.ir_len, rng, 0.5f);
          conv.load(ir);
          h = widen(ir);
        }
        conv.process(x.data() + static_cast<long>(b) * c.block, out.data());
        const auto expected = direct(x, h, static_cast<size_t>(b) * c.block, static_cast<size_t>(c.block));
        expectBlockNear(out.data(), expected, 1e-5 * std::sqrt(static_cast<double>(c.ir_len)) + 1e-6,
                        static_cast<size_t>(b));
      }
    }
  }
}

// Every path runs the same operations in the same order, so the outputs agree bit for bit.
TEST_P(RirConvPaths, SameBitsAsTheBaseline) {
  auto outputs = [] {
    std::mt19937 rng(8);
    Signal all;
    for (const auto& [block, ir_len] : {std::pair{8, 20}, std::pair{64, 1000}, std::pair{256, 4000}}) {
      Conv conv(block, ir_len);
      conv.setup.xfade = 0.5f;  // the cross-fade's responses too
      const Signal x = streams::noise(block * 20, rng);
      Signal out(static_cast<size_t>(block));
      for (int b = 0; b < 20; ++b) {
        if (b % 7 == 0) conv.load(streams::noise(ir_len, rng, 0.5f));
        conv.process(x.data() + static_cast<long>(b) * block, out.data());
        all.insert(all.end(), out.begin(), out.end());
      }
    }
    return all;
  };
  EXPECT_EQ(bitsOf(outputs()), bitsOf(onBaseline(outputs)));
}

// Reloading transforms only the partitions that differ from the loaded ones:
// every change, however small, must still reach the output from its block.
TEST_P(RirConvPaths, PartlyChangedAndRepeatedResponsesTakeEffect) {
  std::mt19937 rng(50);
  const int L = 64, M = 300;  // five partitions, the last of 44 samples
  Conv conv(L, M);
  const Signal a = streams::noise(M, rng);
  auto edited = [](Signal r, int index, float value) {
    r.at(static_cast<size_t>(index)) = value;
    return r;
  };
  const Signal secondPartition = edited(a, 100, 0.9f);
  const Signal alsoLastSample = edited(secondPartition, M - 1, -0.7f);
  const std::vector<Signal> loads = {
      Signal(M, 0.0f),  // as a fresh convolver's partitions, yet it replaces the placeholder
      a,
      a,
      secondPartition,
      alsoLastSample,
      a,
      alsoLastSample,
      edited(alsoLastSample, 0, -0.0f)};
  const Signal x = streams::noise(L * static_cast<int>(loads.size()), rng);
  Signal out(L);
  for (size_t b = 0; b < loads.size(); ++b) {
    conv.load(loads[b]);
    conv.process(x.data() + b * L, out.data());
    expectBlockNear(out.data(), direct(x, widen(loads[b]), b * L, L), 1e-5 * std::sqrt(double(M)), b);
  }
}

// Long responses have the products of their later partitions summed for
// four blocks at once. Every change of the response in use must still reach
// the output from its block, whatever the block of the round: a new
// response, edits of the first or of a later partition, a run of changes
// over several rounds (as in a glide) and the rounds after it, a cross-fade,
// a fade frozen by xfade 0 and its end by xfade 1, and resets (which begin
// a round: the reset at 45 comes in the middle of a round whose sums ahead
// were made for the old input, xfade 1 at 54 in one whose sums were made
// from the frozen response).
TEST_P(RirConvPaths, LongResponsesFollowEveryChangeAtEveryBlockOfTheRound) {
  enum Event { none, fresh, editFirst, editLast, fadeToFresh, freeze, instant, reset };
  std::vector<Event> events(57, none);
  for (int b : {0, 8, 9, 10, 11, 12, 13, 37, 48}) events[static_cast<size_t>(b)] = fresh;
  for (int b : {3, 21, 33, 34}) events[static_cast<size_t>(b)] = editLast;
  for (int b : {5, 36}) events[static_cast<size_t>(b)] = editFirst;
  for (int b : {19, 22, 45}) events[static_cast<size_t>(b)] = reset;
  for (int b : {30, 54}) events[static_cast<size_t>(b)] = instant;
  events[47] = freeze;
  events[25] = fadeToFresh;
  struct Case {
    int block, ir_len;
  };
  // Eight partitions (the fewest summed ahead), eight whose last has one sample, eleven, and a block
  // length that is no power of two.
  for (const Case& c : {Case{64, 512}, Case{32, 225}, Case{16, 165}, Case{100, 1234}}) {
    SCOPED_TRACE(testing::Message() << "L " << c.block << ", M " << c.ir_len);
    std::mt19937 rng(60);
    const int L = c.block, M = c.ir_len;
    Conv conv(L, M);
    Signal target, stream;  // the latest response; the input since the last reset
    std::vector<double> used(static_cast<size_t>(c.ir_len));  // the response in use
    Signal out(static_cast<size_t>(L));
    for (size_t b = 0; b < events.size(); ++b) {
      switch (events[b]) {
        case none:
          break;
        case fresh:
        case fadeToFresh:
          target = streams::noise(M, rng, 0.5f);
          break;
        case editFirst:
          target[static_cast<size_t>(L / 2)] += 0.25f;
          break;
        case editLast:
          target[static_cast<size_t>(M - 1)] -= 0.25f;
          break;
        case freeze:
          conv.setup.xfade = 0.0f;
          break;
        case instant:
          conv.setup.xfade = 1.0f;
          break;
        case reset:
          kv_rirconv_reset(conv.setup.fft_size, &conv.filter);
          stream.clear();
          used = widen(target);
          break;
      }
      if (events[b] == fadeToFresh) conv.setup.xfade = 0.5f;
      conv.load(target);
      const double a = conv.setup.xfade;
      for (size_t m = 0; m < target.size(); ++m)
        used.at(m) = a > 0.99 ? target[m] : a * target[m] + (1.0 - a) * used.at(m);
      const Signal x = streams::noise(L, rng);
      stream.insert(stream.end(), x.begin(), x.end());
      conv.process(x.data(), out.data());
      expectBlockNear(out.data(), direct(stream, used, stream.size() - static_cast<size_t>(L), L),
                      1e-5 * std::sqrt(static_cast<double>(M)) + 1e-6, b);
    }
  }
}

TEST_P(RirConvPaths, ImpulsesPassAndDelayAcrossBlocks) {
  std::mt19937 rng(4);
  const Signal x = streams::noise(64, rng);
  Conv pass(16, 1);
  pass.load({1.0f});
  Conv delay(16, 2);
  delay.load({0.0f, 1.0f});
  const auto y1 = streams::inBlocks(x, 16, [&](const float* in, float* out) { pass.process(in, out); });
  const auto y2 = streams::inBlocks(x, 16, [&](const float* in, float* out) { delay.process(in, out); });
  for (size_t n = 0; n < x.size(); ++n) {
    ASSERT_NEAR(y1[n], x[n], 1e-6);
    ASSERT_NEAR(y2[n], n ? x[n - 1] : 0.0f, 1e-6);
  }
}

TEST_P(RirConvPaths, AccumulatesInPlaceAndOverwrites) {
  std::mt19937 rng(8);
  const Signal x = streams::noise(128, rng), ha = streams::noise(40, rng), hb = streams::noise(40, rng);
  Conv a(128, 40), b(128, 40), c(128, 40);
  a.load(ha), b.load(hb), c.load(ha);
  Signal out(128, 0.0f), inPlace = x;
  a.process(x.data(), out.data());
  b.process(x.data(), out.data(), 1);
  c.process(inPlace.data(), inPlace.data());
  const auto ya = direct(x, widen(ha), 0, 128), yb = direct(x, widen(hb), 0, 128);
  for (size_t n = 0; n < 128; ++n) {
    ASSERT_NEAR(out[n], ya[n] + yb[n], 1e-5);
    ASSERT_NEAR(inPlace[n], ya[n], 1e-5);
  }
  b.process(x.data(), out.data(), 0);  // the second block of b alone
  Signal twice = x;
  twice.insert(twice.end(), x.begin(), x.end());
  const auto yb2 = direct(twice, widen(hb), 128, 128);
  for (size_t n = 0; n < 128; ++n) ASSERT_NEAR(out[n], yb2[n], 1e-5);
}

TEST_P(RirConvPaths, CrossFadesTheSpectraBlockByBlock) {
  std::mt19937 rng(12);
  const int L = 32, M = 50;
  Conv conv(L, M);
  const Signal first = streams::noise(M, rng), second = streams::noise(M, rng);
  conv.load(first);
  kv_rirconv_reset(conv.setup.fft_size, &conv.filter);  // in use at once
  conv.setup.xfade = 0.5f;
  const Signal x = streams::noise(L * 8, rng);
  std::vector<double> h = widen(first);
  Signal out(L);
  for (int b = 0; b < 8; ++b) {
    if (b == 2) conv.load(second);
    const Signal& target = b < 2 ? first : second;
    for (int m = 0; m < M; ++m)
      h[static_cast<size_t>(m)] = 0.5 * target[static_cast<size_t>(m)] + 0.5 * h[static_cast<size_t>(m)];
    conv.process(x.data() + b * L, out.data());
    expectBlockNear(out.data(), direct(x, h, static_cast<size_t>(b) * L, L), 2e-5, static_cast<size_t>(b));
  }
}

// A fade from the placeholder ends with its weight at zero, so its extra
// transform pair stops (with xfade below 0.5 the weight used to stop at the
// smallest subnormal), and the output is the response's alone.
TEST_P(RirConvPaths, FadeFromThePlaceholderEndsAtZeroWeight) {
  for (float xfade : {0.3f, 0.45f, 0.6f, 0.99f}) {
    SCOPED_TRACE(xfade);
    std::mt19937 rng(13);
    const int L = 16, M = 40, blocks = 2000;
    Conv conv(L, M);
    const Signal ir = streams::noise(M, rng);
    conv.load(ir);
    conv.setup.xfade = xfade;
    const Signal x = streams::noise(L * blocks, rng);
    Signal out(L);
    for (int b = 0; b < blocks; ++b) conv.process(x.data() + b * L, out.data());
    const float* current = reinterpret_cast<const float*>(conv.filter.current);
    EXPECT_EQ(current[conv.filter.spectrum_len - 2], 0.0f);
    expectBlockNear(out.data(), direct(x, widen(ir), static_cast<size_t>(blocks - 1) * L, L), 2e-5,
                    blocks - 1);
  }
}

// The N-point overlap-save with the placeholder spectrum 1/N in every float,
// by a double-precision DFT of the last N input samples.
std::vector<double> placeholderBlock(const Signal& x, size_t end, int N, int L) {
  std::vector<std::complex<double>> X(static_cast<size_t>(N / 2 + 1));
  auto window = [&](int j) {
    const long n = static_cast<long>(end) - N + j;
    return n >= 0 ? static_cast<double>(x[static_cast<size_t>(n)]) : 0.0;
  };
  for (int k = 0; k <= N / 2; ++k)
    for (int j = 0; j < N; ++j)
      X[static_cast<size_t>(k)] += window(j) * std::polar(1.0, -2.0 * M_PI * k * j / N);
  const std::complex<double> H(1.0 / N, 1.0 / N);
  std::vector<double> y(static_cast<size_t>(L));
  for (int i = 0; i < L; ++i) {
    const int j = N - L + i;
    double sum = (X[0] * H).real() + (X[static_cast<size_t>(N / 2)] * H).real() * std::cos(M_PI * j);
    for (int k = 1; k < N / 2; ++k)
      sum += 2.0 * (X[static_cast<size_t>(k)] * H * std::polar(1.0, 2.0 * M_PI * k * j / N)).real();
    y[static_cast<size_t>(i)] = sum / N;
  }
  return y;
}

TEST_P(RirConvPaths, BeforeAnyResponseFiltersWithThePlaceholder) {
  std::mt19937 rng(21);
  const int L = 16, M = 10, N = 32;
  Conv conv(L, M);
  ASSERT_EQ(conv.setup.fft_size, N);
  const Signal x = streams::noise(L * 6, rng);
  Signal out(L);
  for (int b = 0; b < 4; ++b) {
    conv.process(x.data() + b * L, out.data());
    expectBlockNear(out.data(), placeholderBlock(x, static_cast<size_t>(b + 1) * L, N, L), 1e-6,
                    static_cast<size_t>(b));
  }
  // Fading from the placeholder to a response mixes both outputs.
  const Signal ir = streams::noise(M, rng);
  conv.load(ir);
  conv.setup.xfade = 0.25f;
  conv.process(x.data() + 4 * L, out.data());
  const auto ph = placeholderBlock(x, 5 * L, N, L);
  const auto hy = direct(x, widen(ir), 4 * L, L);
  for (int i = 0; i < L; ++i)
    EXPECT_NEAR(out[static_cast<size_t>(i)],
                0.75 * ph[static_cast<size_t>(i)] + 0.25 * hy[static_cast<size_t>(i)], 1e-5);
}

TEST(RirConv, ResetForgetsEarlierInput) {
  std::mt19937 rng(30);
  Conv conv(64, 300);
  conv.load(streams::noise(300, rng));
  const Signal loud = streams::noise(64, rng);
  Signal out(64), silence(64, 0.0f);
  for (int b = 0; b < 3; ++b) conv.process(loud.data(), out.data());
  kv_rirconv_reset(conv.setup.fft_size, &conv.filter);
  conv.process(silence.data(), out.data());
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST_P(RirConvPaths, FftMatchesTheDefinition) {
  std::mt19937 rng(40);
  for (int N : {2, 4, 8, 64, 1024}) {
    SCOPED_TRACE(N);
    Conv conv(N / 2, N / 2);  // fft_size N
    ASSERT_EQ(conv.setup.fft_size, N);
    const Signal x = streams::noise(N, rng);
    std::vector<RirConvBin> X(static_cast<size_t>(N / 2 + 1));
    kv_rirconv_fft(x.data(), X.data(), N, conv.setup.twiddle, conv.setup.bitrev);
    for (int k = 0; k <= N / 2; ++k) {
      std::complex<double> ref = 0.0;
      for (int n = 0; n < N; ++n)
        ref += static_cast<double>(x[static_cast<size_t>(n)]) * std::polar(1.0, -2.0 * M_PI * k * n / N);
      EXPECT_NEAR(X[static_cast<size_t>(k)].re, ref.real(), 1e-4 * std::log2(N) + 1e-5) << k;
      EXPECT_NEAR(X[static_cast<size_t>(k)].im, ref.imag(), 1e-4 * std::log2(N) + 1e-5) << k;
    }
    Signal impulse(static_cast<size_t>(N), 0.0f), ones(static_cast<size_t>(N), 1.0f);
    impulse[0] = 1.0f;
    kv_rirconv_fft(impulse.data(), X.data(), N, conv.setup.twiddle, conv.setup.bitrev);
    for (const RirConvBin& bin : X)
      EXPECT_NEAR(std::abs(std::complex<float>(bin.re - 1.0f, bin.im)), 0.0, 1e-6);
    kv_rirconv_fft(ones.data(), X.data(), N, conv.setup.twiddle, conv.setup.bitrev);
    EXPECT_NEAR(X[0].re, N, 1e-4);
    for (size_t k = 1; k < X.size(); ++k)
      EXPECT_NEAR(std::abs(std::complex<float>(X[k].re, X[k].im)), 0.0, 1e-4);
  }
}

TEST(RirConv, FreeTwiceIsHarmless) {
  RirConvSetup s{};
  RirConvFilter f{};
  RirConvWork w{};
  ASSERT_EQ(kv_rirconv_init(&s, &f, &w, 128, 1000), 0);
  kv_rirconv_free(&s, &f, &w);
  kv_rirconv_free(&s, &f, &w);
  EXPECT_EQ(s.twiddle, nullptr);
  EXPECT_EQ(f.current, nullptr);
  EXPECT_EQ(w.time, nullptr);
}

}  // namespace
