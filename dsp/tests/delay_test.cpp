// Delay lines: the whole-sample line, the Lagrange fractional line and the
// interpolated variable line, against stream references.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kv.h"
#include "stream_helpers.h"
#include "test_rate.h"

namespace {

// ---- kv_gd1 ---------------------------------------------------------------

struct Gd1Line {
  // Both structs start zeroed, and the destructor hands the state back, so a test that returns
  // early from a failed ASSERT still releases the ring.
  Gd1Params p{};
  Gd1State s{};
  // The return code is checked with EXPECT because the ASSERT macros return from the enclosing
  // function, which a constructor does not allow.
  Gd1Line(int block, float ms, float fs = kFs) { EXPECT_EQ(kv_gd1_init(&p, &s, block, ms, fs), 0); }
  ~Gd1Line() { kv_gd1_free(&s); }
};

TEST(Gd1, DelaysAStreamInRandomCountsByEveryDelay) {
  const unsigned seed = 1234;
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  const std::vector<float> x = streams::noise(5000, rng);
  // At 48 kHz, 400 ms is 19200 samples, and the line reports one more, 19201. That longest delay
  // exceeds the 5000 input samples, so its expected output is all zeros.
  for (int delay : {0, 1, 10, 97, 200, 19201}) {
    SCOPED_TRACE(delay);
    Gd1Line line(256, 400.0f);
    ASSERT_EQ(line.p.max_delay, 19201);
    line.p.delay = delay;
    line.p.gain = 0.5f;
    std::vector<float> y;
    // Both ends are inclusive: a call may ask for no samples, which must leave the stream position
    // alone, or for the full 256 given to init.
    std::uniform_int_distribution<int> count(0, 256);
    while (y.size() < x.size()) {
      // The clamp keeps the last piece from reading past the end of x. A count of zero just makes
      // the loop draw again.
      const int n = std::min<int>(count(rng), static_cast<int>(x.size() - y.size()));
      std::vector<float> buf(x.begin() + static_cast<long>(y.size()),
                             x.begin() + static_cast<long>(y.size() + n));
      kv_gd1_process_n(&line.p, &line.s, buf.data(), buf.data(), n);  // in place
      y.insert(y.end(), buf.begin(), buf.end());
    }
    for (size_t i = 0; i < x.size(); ++i) {
      const float expected =
          i >= static_cast<size_t>(delay) ? 0.5f * x[i - static_cast<size_t>(delay)] : 0.0f;
      // Exact equality is fair here because scaling by 0.5 only changes a float's exponent, so no
      // rounding can differ.
      ASSERT_EQ(y[i], expected) << i;
    }
  }
}

// With blocks of 4 and a delay of 10, the impulse written in the first block leaves at index 2 of
// the third one (2 * 4 + 2). The gain is left as init set it, and the expected 1.0 requires that
// to be unity.
TEST(Gd1, ImpulseCrossesBlockBoundaries) {
  Gd1Line line(4, 2.0f);
  EXPECT_EQ(line.p.max_delay, 97);
  line.p.delay = 10;
  std::vector<float> x(16, 0.0f);
  x[0] = 1.0f;
  const auto y = streams::inBlocks(
      x, 4, [&](const float* in, float* out) { EXPECT_EQ(kv_gd1_process(&line.p, &line.s, in, out), 0); });
  for (size_t i = 0; i < y.size(); ++i) EXPECT_EQ(y[i], i == 10 ? 1.0f : 0.0f) << i;
}

TEST(Gd1, RefusesANonPositiveRateAndKeepsFarDelaysInsideTheRing) {
  Gd1Params p{};
  Gd1State s{};
  EXPECT_EQ(kv_gd1_init(&p, &s, 64, 400.0f, 0.0f), -7);
  // A refused init must leave no ring behind, which is why this test never frees p and s.
  EXPECT_EQ(s.ring, nullptr);
  EXPECT_EQ(kv_gd1_init(&p, &s, 64, 400.0f, -1.0f), -7);

  Gd1Line line(8, 1.0f);  // 49 samples
  std::vector<float> x = streams::ramp(200, 1.0f);
  line.p.delay = 1000;  // beyond the line: taken as its longest delay
  auto y = streams::inBlocks(x, 8,
                             [&](const float* in, float* out) { kv_gd1_process(&line.p, &line.s, in, out); });
  // Ramp samples all differ, so one comparison fixes the delay exactly: sample 199 must be input
  // sample 150, which is 49 back.
  EXPECT_EQ(y[199], x[199 - 49]);
  // A negative delay is held at zero. The ring still contains the first run's samples, so equality
  // with x also shows that none of them leak into the output.
  line.p.delay = -5;
  y = streams::inBlocks(x, 8,
                        [&](const float* in, float* out) { kv_gd1_process(&line.p, &line.s, in, out); });
  EXPECT_EQ(y, x);
  // Freeing must be repeatable: the two calls here are followed by a third from the destructor of
  // line, and the pointer has to be null after the first.
  kv_gd1_free(&line.s);
  kv_gd1_free(&line.s);
  EXPECT_EQ(line.s.ring, nullptr);
}

// ---- kv_fractdel ----------------------------------------------------------

// Six-point Lagrange interpolation of the stream x at the fractional delay d
// (double precision, from the definition).
double lagrangeAt(const std::vector<float>& x, long n, double d) {
  // Starting the six nodes two samples before floor(d) puts d in their middle interval. For d =
  // 5.3 the base is 3 and frac is 2.3, so the nodes are x[n - 3] to x[n - 8]. A d below 2 would
  // make the base negative and reach for samples after n; the caller passes 2.0 or more.
  const long base = static_cast<long>(std::floor(d)) - 2;
  const double frac = d - static_cast<double>(base);  // in [2, 3)
  double sum = 0.0;
  for (int j = 0; j < 6; ++j) {
    // c becomes the Lagrange weight of node j, which is 1 at its own node and 0 at the other five.
    // A whole d therefore gives back a single sample.
    double c = 1.0;
    for (int i = 0; i < 6; ++i)
      if (i != j) c *= (frac - i) / (j - i);
    // Positions outside the stream count as silence, matching a line that starts with a zeroed
    // ring.
    const long k = n - base - j;
    sum += c * (k >= 0 && k < static_cast<long>(x.size()) ? x[static_cast<size_t>(k)] : 0.0);
  }
  return sum;
}

struct FractLine {
  FractdelParams p{};
  FractdelState s{};
  explicit FractLine(int block, float fs = kFs) { EXPECT_EQ(kv_fractdel_init(&p, &s, block, fs), 0); }
  ~FractLine() { kv_fractdel_free(&s); }
  // State carries over between blocks and between calls, so a second run continues the stream
  // instead of starting afresh.
  std::vector<float> run(const std::vector<float>& x) {
    return streams::inBlocks(x, p.block,
                             [&](const float* in, float* out) { kv_fractdel_process(&p, &s, in, out); });
  }
};

TEST(Fractdel, InitialisesFromTheSampleRate) {
  struct Case {
    float fs;
    int segment, max_delay;
  };
  // The segment is one millisecond in whole samples (44.1 becomes 44) and the longest delay is one
  // more. The two step values stay the same at all three rates; they go with the block of 512, and
  // half the block halves the limit to 0.1024.
  for (const Case& c : {Case{48000.0f, 48, 49}, Case{44100.0f, 44, 45}, Case{96000.0f, 96, 97}}) {
    FractLine line(512, c.fs);
    EXPECT_EQ(line.p.segment, c.segment);
    EXPECT_EQ(line.p.max_delay, c.max_delay);
    EXPECT_FLOAT_EQ(line.p.max_step, 0.512f);
    EXPECT_FLOAT_EQ(line.p.step_limit, 0.2048f);
    EXPECT_EQ(line.p.flags, KV_FRACTDEL_INTERPOLATE);
  }
  FractdelParams p{};
  FractdelState s{};
  EXPECT_EQ(kv_fractdel_init(&p, &s, 512, 0.0f), -7);
  EXPECT_EQ(s.ring, nullptr);
}

// The six-point kernel needs samples on both sides of the read point, which costs a fixed two
// samples on top of the target. At a whole delay one weight is 1 and the rest are 0, so the match
// can be exact.
TEST(Fractdel, TargetZeroDelaysByTwoSamplesExactly) {
  std::mt19937 rng(7);
  const auto x = streams::noise(3000, rng);
  FractLine line(100);
  const auto y = line.run(x);
  for (size_t i = 0; i < x.size(); ++i) ASSERT_EQ(y[i], i >= 2 ? x[i - 2] : 0.0f) << i;
}

TEST(Fractdel, SettledDelayIsTheLagrangeInterpolation) {
  const unsigned seed = 99;
  SCOPED_TRACE(seed);
  std::mt19937 rng(seed);
  const auto x = streams::noise(4000, rng);
  for (float target : {0.0f, 3.3f, 10.3f, 17.96f, 49.0f}) {
    SCOPED_TRACE(target);
    FractLine line(128);
    line.p.target = target;
    // Without this the line would glide up from zero and the early output would not match a fixed
    // delay.
    line.s.delay = target;  // started at its target
    const auto y = line.run(x);
    const double whole = std::floor(target);
    // The fraction is rounded to tenths, the resolution of the coefficient rows. Target 3.3 uses
    // row 3 and a total delay of 5.3, while 17.96 rounds up to row 10 and gives 17 + 2 + 1 = 20
    // exactly.
    const double row = std::round((target - whole) * 10.0);
    for (long n = 200; n < 4000; ++n)
      ASSERT_NEAR(y[static_cast<size_t>(n)], lagrangeAt(x, n, whole + 2.0 + row / 10.0), 2e-5) << n;
  }
}

TEST(Fractdel, GlidesInBoundedStepsToTheTarget) {
  FractLine line(256);  // step limit 0.1024 samples per 48-sample segment
  line.p.target = 10.3f;
  const auto x = streams::ramp(8000);
  const auto y = line.run(x);
  // A ramp passes the Lagrange interpolator exactly: the output is n minus
  // the delay in force. The delay never falls and never moves faster than
  // the step limit allows.
  for (size_t n = 100; n < y.size(); ++n) {
    const double delay = static_cast<double>(n) - y[n];
    const double prev = static_cast<double>(n - 1) - y[n - 1];
    ASSERT_GE(delay, prev - 2e-3) << n;
    ASSERT_LE(delay - prev, 0.1024 + 0.1 + 2e-3) << n;  // one step plus a row's rounding
  }
  // At 0.1024 per segment, 10.3 samples take about 101 segments, or some 4850 samples, so 8000 are
  // enough to settle. The measured 12.3 includes the fixed two samples, whereas s.delay holds only
  // the 10.3.
  EXPECT_NEAR(static_cast<double>(y.size() - 1) - y.back(), 12.3, 1e-3);
  EXPECT_NEAR(line.s.delay, 10.3f, 1e-4);
}

TEST(Fractdel, CrossFadesEachStepLinearlyAndHoldsAConstantTarget) {
  FractLine line(96);
  line.p.flags = KV_FRACTDEL_INTERPOLATE | KV_FRACTDEL_XFADE;
  line.p.target = 1.0f;
  // Raising both limits to 1 lets the delay go from 0 to 1 in a single step, so there is just one
  // fade to predict.
  line.p.max_step = line.p.step_limit = 1.0f;
  const auto y = line.run(streams::ramp(192));
  // Segment 1 fades from delay 2 to delay 3 sample by sample, o = (i+1)/48.
  for (int i = 3; i < 48; ++i) EXPECT_NEAR(y[static_cast<size_t>(i)], i - (2.0 + (i + 1) / 48.0), 1e-4) << i;
  // The fade ends at weight 48/48, so it joins the steady delay of 3 without a jump. Later
  // segments have the same start and end delay and must not alter the signal.
  for (int i = 48; i < 192; ++i) EXPECT_NEAR(y[static_cast<size_t>(i)], i - 3.0, 1e-4) << i;
  EXPECT_EQ(line.s.xfade_pos, 0);
}

TEST(Fractdel, TargetsBeyondTheLineAreHeldAtItsEnds) {
  // Far targets would pick interpolation rows outside the table.
  for (float target : {49.0f + 1.2f, 500.0f}) {
    FractLine line(256);
    line.p.target = target;
    // The stored delay is put out of range as well. Gliding from 500 to 49 at 0.1024 per segment
    // would take over 4400 segments, and 4096 samples hold about 85, so the expected 51 needs the
    // state itself to be pulled into range.
    line.s.delay = target;
    const auto y = line.run(streams::ramp(4096));
    EXPECT_NEAR(4095.0 - y.back(), 49 + 2, 1e-3) << target;
  }
  FractLine line(256);
  line.p.target = -20.0f;
  line.s.delay = -20.0f;
  const auto y = line.run(streams::ramp(1024));
  // A negative target is held at zero, which leaves just the kernel's two samples.
  EXPECT_NEAR(1023.0 - y.back(), 2.0, 1e-3);
}

TEST(Fractdel, ZeroOrShortenedSegmentsNeverStallOrBreakAFade) {
  FractLine line(2048);
  line.p.flags = KV_FRACTDEL_INTERPOLATE | KV_FRACTDEL_XFADE;
  line.p.segment = 0;  // what a tiny update period rounds to
  line.p.target = 5.0f;
  auto y = line.run(streams::ramp(4096));
  // A zero segment must still consume input and move the delay; any progress towards 5 is
  // accepted.
  EXPECT_GT(line.s.delay, 0.0f);

  // A cross-fade of 480-sample segments is still running after one block
  // when the segment shrinks to 48.
  FractLine fade(2048);
  fade.p.flags = KV_FRACTDEL_INTERPOLATE | KV_FRACTDEL_XFADE;
  fade.p.segment = 480;
  // The test changes the segment behind init's back, so it has to keep the stored reciprocal in
  // step by hand.
  fade.p.segment_inv = 1.0f / 480.0f;
  fade.p.target = 40.0f;
  const auto x = streams::ramp(8192);
  std::vector<float> out(2048);
  kv_fractdel_process(&fade.p, &fade.s, x.data(), out.data());
  // A block of 2048 holds four segments of 480 plus 128 samples, so the fade stops part-way, at a
  // position that is already past the end of a 48-sample segment.
  ASSERT_GT(fade.s.xfade_pos, 48);
  // Carrying the last sample over makes the first comparison of the next block cover the very join
  // where the segment length changes.
  float last = out.back();
  fade.p.segment = 48;
  fade.p.segment_inv = 1.0f / 48.0f;
  for (int b = 1; b < 4; ++b) {
    kv_fractdel_process(&fade.p, &fade.s, x.data() + 2048 * b, out.data());
    for (float v : out) {
      ASSERT_GT(v - last, 0.0f);  // the ramp keeps rising
      ASSERT_LT(v - last, 10.0f);
      last = v;
    }
    EXPECT_LT(fade.s.xfade_pos, 48);
  }
}

// ---- kv_vardel ------------------------------------------------------------

struct VarLine {
  VardelParams p{};
  VardelState s{};
  VarLine(int block, int chunk, bool shelf = true) {
    EXPECT_EQ(kv_vardel_init(&p, &s, block, chunk, kFs), 0);
    // With coefficients 1, 0, 0, 0, 0 the biquad passes its input unchanged, so ramp tests can
    // read the delay directly from the output.
    if (!shelf) p.shelf = BiquadCoeffs{1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
  }
  ~VarLine() { kv_vardel_free(&s); }
  std::vector<float> run(const std::vector<float>& x) {
    return streams::inBlocks(x, p.block,
                             [&](const float* in, float* out) { kv_vardel_process(&p, &s, in, out); });
  }
};

TEST(Vardel, ConstantWholeTargetIsTheSmoothedSignalThroughTheShelf) {
  std::mt19937 rng(5);
  const auto x = streams::noise(3000, rng);
  VarLine line(64, 32);
  line.p.target = 7.0f;
  // Setting the current delay equal to the target leaves nothing to glide, so the reference can
  // use one fixed delay from the first sample.
  line.p.line.delay = 7;
  const auto y = line.run(x);
  // Reference: B-spline kernel {1/6, 2/3, 1/6} around x[n - 7 - 2], then the
  // first-order +10 dB high shelf at 18 kHz (bilinear design in double).
  const double K = std::tan(M_PI * 18000.0 / 48000.0), g = std::pow(10.0, 0.5);
  // These coefficients give a gain of 1 at DC and g, about 3.16, at the Nyquist frequency.
  const double b0 = (g + K) / (K + 1), b1 = (K - g) / (K + 1), a1 = (K - 1) / (K + 1);
  double x1 = 0, y1 = 0;
  for (long n = 0; n < 3000; ++n) {
    auto at = [&](long k) { return k >= 0 ? static_cast<double>(x[static_cast<size_t>(k)]) : 0.0; };
    // The three weights add up to 1. They centre on n - 9: seven samples of target and two of
    // fixed delay.
    const double smooth = (at(n - 8) + at(n - 10)) / 6.0 + 2.0 / 3.0 * at(n - 9);
    const double out = b0 * smooth + b1 * x1 - a1 * y1;
    x1 = smooth, y1 = out;
    ASSERT_NEAR(y[static_cast<size_t>(n)], out, 1e-5) << n;
  }
}

TEST(Vardel, GlidesOneSamplePerChunkThenTheFraction) {
  VarLine line(16, 8, false);
  line.p.target = 5.5f;
  std::vector<float> in(16), out(16);
  // Each call of 16 samples covers two chunks of 8, so three calls make six chunks: five whole
  // steps from 0 to 5, then one for the remaining half sample. Only the state is checked, so
  // silence will do as input.
  for (int chunk = 0; chunk < 6; chunk += 2) kv_vardel_process(&line.p, &line.s, in.data(), out.data());
  EXPECT_EQ(line.p.line.delay, 5);
  EXPECT_FLOAT_EQ(line.s.frac, 0.5f);
  // A ramp through a settled line: n - 2 - 5.5.
  VarLine settled(16, 8, false);
  settled.p.target = 5.5f;
  const auto y = settled.run(streams::ramp(400));
  for (size_t n = 100; n < y.size(); ++n) ASSERT_NEAR(y[n], n - 7.5, 1e-4) << n;
}

TEST(Vardel, ShorteningInShortChunksTakesTheSkippedSampleFromTheLine) {
  // Chunks of 4 samples while the delay is far longer than a chunk: the
  // sample a shorter delay skips lies in an earlier block.
  VarLine line(8, 4, false);
  line.p.line.delay = 60;
  line.p.target = 60.0f;
  const auto x = streams::ramp(2000, 1.0f);
  std::vector<float> y;
  std::vector<float> out(8);
  for (size_t b = 0; b < 250; ++b) {
    // The change comes at sample 160. Fifty steps of one sample per 4-sample chunk take 200
    // samples, so the glide is over near sample 360, well before the end.
    if (b == 20) line.p.target = 10.0f;
    kv_vardel_process(&line.p, &line.s, x.data() + 8 * b, out.data());
    y.insert(y.end(), out.begin(), out.end());
  }
  // A ramp comes out as a ramp whose slope is 1 plus the glide (1/4 per
  // sample) and never jumps.
  for (size_t n = 80; n < y.size(); ++n) {
    ASSERT_GE(y[n] - y[n - 1], 1.0f - 1e-3f) << n;
    ASSERT_LE(y[n] - y[n - 1], 1.25f + 1e-3f) << n;
  }
  EXPECT_EQ(line.p.line.delay, 10);
  EXPECT_NEAR(y.back(), 2000.0 - 12.0, 1e-3);
}

// Without interpolation the fraction is dropped (9.8 becomes 9), and neither the two-sample kernel
// delay, the shelf nor a glide applies. The output is an exact copy from the first sample,
// although the shelf coefficients are loaded.
TEST(Vardel, WithoutInterpolationUsesTheWholeTarget) {
  VarLine line(32, 16);
  line.p.interpolate = 0;
  line.p.target = 9.8f;
  std::mt19937 rng(3);
  const auto x = streams::noise(256, rng);
  const auto y = line.run(x);
  for (size_t n = 0; n < x.size(); ++n) ASSERT_EQ(y[n], n >= 9 ? x[n - 9] : 0.0f);
  VardelParams p{};
  VardelState s{};
  EXPECT_EQ(kv_vardel_init(&p, &s, 32, 16, 0.0f), -7);
}

}  // namespace
