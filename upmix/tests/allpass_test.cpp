/*
 * Checks the allpass unit against a double-precision reference and at the limits of its delay
 * lines. The Unit fixture sets defaults, lets a test change them, allocates on request and frees
 * what was allocated. Further tests cover adding with a stride, a pre-delay line shared between
 * units, refused settings, failed allocations and reset. The allocation counter shows that refusal
 * and processing allocate nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "alloc_watch.h"
#include "allpass_internal.h"
#include "m2n.h"

namespace {

// gain * z^-D * (c + z^-M) / (1 + c z^-M) as a direct-form difference
// equation in double precision.
std::vector<double> referenceResponse(const std::vector<double>& x, int D, int M, double c, double gain) {
  std::vector<double> y(x.size(), 0.0);
  // Delayed, scaled input; it is zero before the signal starts, which also covers the negative
  // index i - M.
  auto w = [&](long n) { return n >= D ? gain * x[static_cast<size_t>(n - D)] : 0.0; };
  for (size_t n = 0; n < x.size(); ++n) {
    const long i = static_cast<long>(n);
    y[n] = c * w(i) + w(i - M) - (i >= M ? c * y[n - static_cast<size_t>(M)] : 0.0);
  }
  return y;
}

// Fixture around one unit. Tests change config and params between construction and alloc, since
// the line lengths are fixed there.
struct Unit {
  M2nAllpassConfig config{};
  M2nAllpassParams params{};
  M2nAllpassUnit unit{};
  M2nAllpassLines lines{};
  // Set only by a successful alloc, so after a failed one the destructor frees nothing and the
  // test must do it.
  bool open = false;

  Unit(int frame, float fs) {
    m2n_allpass_defaults(&config, &params);
    config.frame = frame;
    config.fs = fs;
    config.stride = 1;
  }
  int alloc() {
    const int result = m2n_allpass_alloc(&config, &params, &unit, &lines);
    open = result == M2N_OK;
    return result;
  }
  ~Unit() {
    if (open) m2n_allpass_free(&unit, &lines);
  }
  // Runs whole frames of `input`; returns what the unit added to zeros.
  std::vector<float> run(const std::vector<float>& input) {
    const int frame = config.frame;
    std::vector<float> out(input.size(), 0.0f);
    // Samples after the last whole frame are not processed and stay zero in the result.
    for (size_t start = 0; start + static_cast<size_t>(frame) <= input.size();
         start += static_cast<size_t>(frame))
      m2n_allpass_process(&unit, &lines, input.data() + start, out.data() + start);
    return out;
  }
};

std::vector<float> impulse(size_t length) {
  std::vector<float> x(length, 0.0f);
  x.at(0) = 1.0f;
  return x;
}

}  // namespace

TEST(AllpassUnit, ImpulseResponseMatchesTheTransferFunction) {
  struct Case {
    const char* label;
    float pre_ms, loop_ms, coefficient, gain_db;
    int frame;
    float fs;
  } cases[] = {
      {"defaults", 10, 13, 0.7f, 0, 512, 48000},
      {"lines shorter than a frame", 1.3f, 0.9f, 0.6f, -6, 256, 48000},
      {"negative coefficient with gain", 7.1f, 4.3f, -0.5f, 3, 64, 44100},
      {"engine unit at 96 kHz", 11, 5, 0.6f, 0, 1024, 96000},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Unit u(k.frame, k.fs);
    u.params = {k.pre_ms, k.loop_ms, k.coefficient, k.gain_db};
    ASSERT_EQ(u.alloc(), M2N_OK);
    // Times round to the nearest sample: 1.3 ms at 48 kHz is 62.4, so 62 samples, and 0.9 ms gives
    // 43. Both are shorter than that case's frame of 256, so the lines wrap within a frame.
    const int D = static_cast<int>(std::lround(k.pre_ms * k.fs / 1000.0));
    const int M = static_cast<int>(std::lround(k.loop_ms * k.fs / 1000.0));
    EXPECT_EQ(u.unit.pre_delay, D);
    EXPECT_EQ(u.unit.loop, M);

    // Long enough for the loop to decay, which the energy check below relies on.
    const size_t length = static_cast<size_t>(k.frame) * 40;
    const std::vector<float> y = u.run(impulse(length));
    std::vector<double> x(length, 0.0);
    x.at(0) = 1.0;
    const double gain = std::pow(10.0, k.gain_db / 20.0);
    const std::vector<double> ref = referenceResponse(x, D, M, k.coefficient, gain);
    double energy = 0.0;
    for (size_t n = 0; n < length; ++n) {
      ASSERT_NEAR(y[n], ref[n], 1e-5) << "sample " << n;
      energy += static_cast<double>(y[n]) * y[n];
    }
    // An allpass keeps the energy: gain squared once the loop has rung out.
    EXPECT_NEAR(energy, gain * gain, 2e-4 * gain * gain);
  }
}

TEST(AllpassUnit, LineLengthsAndDelayLimits) {
  {
    SCOPED_TRACE("a line sized by the pre-delay delays by exactly its length");
    Unit u(64, 48000);
    u.params.pre_delay = 2.0f;  // 96 samples
    ASSERT_EQ(u.alloc(), M2N_OK);
    EXPECT_EQ(u.unit.pre_length, 96);
    EXPECT_EQ(u.unit.pre_delay, 96);
    const std::vector<float> y = u.run(impulse(640));
    for (int n = 0; n < 96; ++n) EXPECT_EQ(y[static_cast<size_t>(n)], 0.0f);
    // The first sample out is the coefficient itself, here the default 0.7 at unity gain.
    EXPECT_FLOAT_EQ(y[96], 0.7f);
  }
  {
    SCOPED_TRACE("with the extra frame the longest pre-delay loses one sample");
    Unit u(64, 48000);
    u.config.extra = 1;
    u.config.pre_line_min = 2.0f;
    u.params.pre_delay = 2.0f;
    ASSERT_EQ(u.alloc(), M2N_OK);
    EXPECT_EQ(u.unit.pre_length, 96 + 64);
    // The longest delay is the line length minus one frame minus one sample: 160 - 64 - 1 = 95.
    EXPECT_EQ(u.unit.pre_delay, 95);
  }
  {
    SCOPED_TRACE("times below half a sample on longer lines give one sample");
    Unit u(64, 48000);
    u.config.pre_line_min = 1.0f;
    u.config.loop_line_min = 1.0f;
    // 0.005 ms is 0.24 samples and rounds to zero. The line minimums still give both lines
    // samples, so the delays are raised to one instead of being refused.
    u.params.pre_delay = 0.005f;
    u.params.loop = 0.005f;
    ASSERT_EQ(u.alloc(), M2N_OK);
    EXPECT_EQ(u.unit.pre_delay, 1);
    EXPECT_EQ(u.unit.loop, 1);
  }
  {
    SCOPED_TRACE("a later, longer setting is cut to the lines");
    Unit u(64, 48000);
    u.config.extra = 1;
    ASSERT_EQ(u.alloc(), M2N_OK);  // 480 + 64 and 624 samples
    // Asks for 2400 and 1920 samples, more than either line holds. Setting parameters only cuts
    // the delays and leaves the lines as allocated.
    M2nAllpassParams longer{50.0f, 40.0f, 0.5f, -3.0f};
    m2n_allpass_set(&longer, &u.unit);
    EXPECT_EQ(u.unit.pre_delay, 480 + 64 - 64 - 1);
    // Unlike the pre-delay, the loop may use its whole line.
    EXPECT_EQ(u.unit.loop, 624);
    EXPECT_EQ(u.unit.pre_length, 544);
    EXPECT_NEAR(u.unit.gain, std::pow(10.0, -3.0 / 20.0), 1e-7);
  }
}

TEST(AllpassUnit, AddsIntoItsOutputWithTheStride) {
  Unit plain(32, 48000);
  plain.params = {0.5f, 0.3f, 0.6f, 0.0f};
  ASSERT_EQ(plain.alloc(), M2N_OK);
  Unit strided(32, 48000);
  strided.params = plain.params;
  strided.config.stride = 3;
  ASSERT_EQ(strided.alloc(), M2N_OK);

  std::vector<float> in(32);
  // The sine starts at zero, so the added 1 gives the first sample something to carry.
  for (size_t n = 0; n < in.size(); ++n) in[n] = std::sin(0.3f * n) + (n == 0 ? 1.0f : 0.0f);
  std::vector<float> alone(32, 0.0f);
  // The nonzero fill tells adding from overwriting and shows whether the slots between the strides
  // are touched.
  std::vector<float> interleaved(96, 5.0f);
  for (int frame = 0; frame < 3; ++frame) {
    std::fill(alone.begin(), alone.end(), 0.0f);
    std::fill(interleaved.begin(), interleaved.end(), 5.0f);
    m2n_allpass_process(&plain.unit, &plain.lines, in.data(), alone.data());
    m2n_allpass_process(&strided.unit, &strided.lines, in.data(), interleaved.data());
    for (size_t n = 0; n < 32; ++n) {
      EXPECT_FLOAT_EQ(interleaved[3 * n], 5.0f + alone[n]);
      EXPECT_EQ(interleaved[3 * n + 1], 5.0f);
      EXPECT_EQ(interleaved[3 * n + 2], 5.0f);
    }
  }
}

// A reader that borrows the owner's pre-delay line must give exactly the output of a separate unit
// with the same settings and its own line.
TEST(AllpassUnit, SharedLineReadsTheOwnersInput) {
  Unit owner(64, 48000);
  owner.config.extra = 1;
  owner.config.pre_line_min = 5.0f;
  owner.params.pre_delay = 5.0f;
  ASSERT_EQ(owner.alloc(), M2N_OK);
  Unit reader(64, 48000);
  reader.config = owner.config;
  // The owner is declared first and so destroyed last, which keeps the borrowed line alive as long
  // as the reader.
  reader.config.shared_line = owner.lines.pre_line;
  reader.params = {3.0f, 2.0f, 0.5f, 0.0f};
  ASSERT_EQ(reader.alloc(), M2N_OK);
  EXPECT_EQ(reader.unit.shared, 1);
  Unit alone(64, 48000);
  alone.config.extra = 1;
  alone.config.pre_line_min = 5.0f;
  alone.params = reader.params;
  ASSERT_EQ(alone.alloc(), M2N_OK);

  std::vector<float> in(64 * 12);
  for (size_t n = 0; n < in.size(); ++n) in[n] = static_cast<float>((n * 7919) % 97) / 97.0f - 0.5f;
  std::vector<float> sink(64), shared(64), reference(64);
  for (size_t start = 0; start < in.size(); start += 64) {
    std::fill(shared.begin(), shared.end(), 0.0f);
    std::fill(reference.begin(), reference.end(), 0.0f);
    // The owner has to run first in each frame, because it writes the line the reader uses. The
    // reader therefore gets no input of its own.
    m2n_allpass_process(&owner.unit, &owner.lines, in.data() + start, sink.data());
    m2n_allpass_process(&reader.unit, &reader.lines, nullptr, shared.data());
    m2n_allpass_process(&alone.unit, &alone.lines, in.data() + start, reference.data());
    for (size_t n = 0; n < 64; ++n) ASSERT_EQ(shared[n], reference[n]) << "sample " << start + n;
  }
  // The unit is freed by hand on the next line, and clearing the flag stops the destructor from
  // freeing it again.
  reader.open = false;
  m2n_allpass_free(&reader.unit, &reader.lines);  // leaves the owner's line alone
  EXPECT_EQ(reader.lines.pre_line, nullptr);
  EXPECT_NE(owner.lines.pre_line, nullptr);
}

TEST(AllpassUnit, RefusesLinesWithoutSamples) {
  struct Case {
    const char* label;
    float pre_ms, loop_ms;
    int extra, stride;
  } cases[] = {
      {"pre-delay rounds to zero", 0.005f, 13.0f, 0, 1},
      {"loop rounds to zero", 10.0f, 0.0f, 0, 1},
      {"negative time", -4.0f, 13.0f, 0, 1},
      {"zero stride", 10.0f, 13.0f, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.label);
    Unit u(64, 48000);
    u.params.pre_delay = k.pre_ms;
    u.params.loop = k.loop_ms;
    u.config.extra = k.extra;
    u.config.stride = k.stride;
    const std::size_t before = upmix_test::allocationCount();
    EXPECT_EQ(u.alloc(), M2N_BAD_PARAMETER);
    // An unchanged count shows that the settings are refused before any line is allocated.
    EXPECT_EQ(upmix_test::allocationCount(), before);
    EXPECT_EQ(u.lines.pre_line, nullptr);
    EXPECT_EQ(u.lines.loop_line, nullptr);
  }
  // The extra frame alone makes a usable pre-delay line.
  Unit u(64, 48000);
  u.params.pre_delay = 0.0f;
  u.config.extra = 1;
  EXPECT_EQ(u.alloc(), M2N_OK);
  EXPECT_EQ(u.unit.pre_delay, 1);
}

TEST(AllpassUnit, ReportsAllocationFailures) {
  {
    Unit u(64, 48000);
    upmix_test::FailAllocationsFrom fail(0);
    EXPECT_EQ(u.alloc(), M2N_NO_MEMORY);
    EXPECT_EQ(u.lines.pre_line, nullptr);
  }
  {
    // The loop line fails; the pre-delay line stays until the unit is freed.
    Unit u(64, 48000);
    int result;
    {
      // Lets the first allocation, the pre-delay line, succeed and refuses the second. The inner
      // scope ends the failures before the checks run.
      upmix_test::FailAllocationsFrom fail(1);
      result = u.alloc();
    }
    EXPECT_EQ(result, M2N_NO_MEMORY);
    EXPECT_NE(u.lines.pre_line, nullptr);
    EXPECT_EQ(u.lines.loop_line, nullptr);
    // Needed because alloc failed, so the destructor will not release the line that remains.
    m2n_allpass_free(&u.unit, &u.lines);
    EXPECT_EQ(u.lines.pre_line, nullptr);
  }
}

TEST(AllpassUnit, ProcessingAllocatesNothingAndResetRestarts) {
  Unit u(128, 48000);
  ASSERT_EQ(u.alloc(), M2N_OK);
  std::vector<float> in(128 * 20);
  for (size_t n = 0; n < in.size(); ++n) in[n] = std::sin(0.01f * n * n);
  // Both results are allocated before the count is taken, so only processing could change it.
  std::vector<float> first(in.size(), 0.0f), second(in.size(), 0.0f);
  const std::size_t before = upmix_test::allocationCount();
  for (size_t start = 0; start < in.size(); start += 128)
    m2n_allpass_process(&u.unit, &u.lines, in.data() + start, first.data() + start);
  EXPECT_EQ(upmix_test::allocationCount(), before);
  // Must clear the whole history of the lines: the second run is compared with the first sample by
  // sample, without tolerance.
  m2n_allpass_reset(&u.unit, &u.lines);
  for (size_t start = 0; start < in.size(); start += 128)
    m2n_allpass_process(&u.unit, &u.lines, in.data() + start, second.data() + start);
  EXPECT_EQ(first, second);
}
