/*
 * Checks the biquad design functions and the runners against a double-precision reference and
 * against each other. A table pairs each design call with its analog prototype, and the
 * parameterized tests take every row through coefficients, frequency response and impulse
 * response. The runner tests then compare different ways of processing the same signal: boost and
 * cut in series, one call or many, plain or strided, section by section or as a chain. Comparisons
 * with the reference or after a round trip allow a tolerance, while comparisons between two runner
 * paths demand exact equality, so a change in the order of float operations in one path can fail
 * them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "filter_reference.h"
#include "kv_biquad.h"
#include "test_rate.h"

namespace {

using reference::Analog;

// Divides by 20 because the result scales amplitude, not energy: 6 dB gives about 1.995.
double amplitude(double db) { return std::pow(10.0, db / 20.0); }

// One row of the table. The design callback leaves the corner frequency open, so a test can choose
// it, while gain and Q are fixed inside the callback and must agree with the prototype.
struct DesignCase {
  const char* label;
  std::function<void(BiquadCoeffs*, float fc)> design;
  Analog prototype;
};

// Prototypes list the numerator, then the denominator, in ascending powers of s with the corner at
// 1. So {{1}, {1, r2, 1}} is 1 / (1 + r2 s + s^2), a low-pass, and moving the numerator's 1 to the
// s^2 place makes it a high-pass. A cut row takes the boost prototype through reference::invert,
// because a cut should undo the boost of equal size.
std::vector<DesignCase> designCases() {
  const double r2 = M_SQRT2;
  // A is the square root of the 6 dB amplitude, so the A * A terms of the second-order shelves
  // reach exactly that gain. These constants repeat the 6.0f, 9.0f and 2.5f passed in the
  // callbacks below, and both places must change together.
  const double g = amplitude(6.0), A = std::sqrt(amplitude(6.0)), V = amplitude(9.0), q = 2.5;
  const Analog lowShelf1{{g, 1}, {1, 1}}, highShelf1{{1, g}, {1, 1}};
  const Analog lowShelf2{{A * A, r2 * A, 1}, {1, r2, 1}}, highShelf2{{1, r2 * A, A * A}, {1, r2, 1}};
  // At the corner s = j the 1 and s^2 terms cancel, leaving (V / q) / (1 / q) = V, so the peak
  // reaches its full 9 dB there whatever q is.
  const Analog peak{{1, V / q, 1}, {1, 1 / q, 1}};
  return {
      {"LowPassButterworth",
       [](BiquadCoeffs* c, float fc) { kv_biquad_lp_butter(c, fc, kFs); },
       {{1}, {1, r2, 1}}},
      {"HighPassButterworth",
       [](BiquadCoeffs* c, float fc) { kv_biquad_hp_butter(c, fc, kFs); },
       {{0, 0, 1}, {1, r2, 1}}},
      {"LowPassFirstOrder", [](BiquadCoeffs* c, float fc) { kv_biquad_lp1(c, fc, kFs); }, {{1}, {1, 1}}},
      {"HighPassFirstOrder", [](BiquadCoeffs* c, float fc) { kv_biquad_hp1(c, fc, kFs); }, {{0, 1}, {1, 1}}},
      {"LowPassQ1", [](BiquadCoeffs* c, float fc) { kv_biquad_lp_q1(c, fc, kFs); }, {{1}, {1, 1, 1}}},
      {"HighPassQ1", [](BiquadCoeffs* c, float fc) { kv_biquad_hp_q1(c, fc, kFs); }, {{0, 0, 1}, {1, 1, 1}}},
      {"LowPassLinkwitzRiley",
       [](BiquadCoeffs* c, float fc) { kv_biquad_lp_lr2(c, fc, kFs); },
       {{1}, {1, 2, 1}}},
      {"HighPassLinkwitzRiley",
       [](BiquadCoeffs* c, float fc) { kv_biquad_hp_lr2(c, fc, kFs); },
       {{0, 0, 1}, {1, 2, 1}}},
      {"LowShelfFirstOrderBoost", [](BiquadCoeffs* c, float fc) { kv_biquad_lowshelf1(c, fc, 6.0f, kFs); },
       lowShelf1},
      {"LowShelfFirstOrderCut", [](BiquadCoeffs* c, float fc) { kv_biquad_lowshelf1(c, fc, -6.0f, kFs); },
       reference::invert(lowShelf1)},
      {"HighShelfFirstOrderBoost", [](BiquadCoeffs* c, float fc) { kv_biquad_highshelf1(c, fc, 6.0f, kFs); },
       highShelf1},
      {"HighShelfFirstOrderCut", [](BiquadCoeffs* c, float fc) { kv_biquad_highshelf1(c, fc, -6.0f, kFs); },
       reference::invert(highShelf1)},
      {"LowShelfBoost", [](BiquadCoeffs* c, float fc) { kv_biquad_lowshelf(c, fc, 6.0f, kFs); }, lowShelf2},
      {"LowShelfCut", [](BiquadCoeffs* c, float fc) { kv_biquad_lowshelf(c, fc, -6.0f, kFs); },
       reference::invert(lowShelf2)},
      {"HighShelfBoost", [](BiquadCoeffs* c, float fc) { kv_biquad_highshelf(c, fc, 6.0f, kFs); },
       highShelf2},
      {"HighShelfCut", [](BiquadCoeffs* c, float fc) { kv_biquad_highshelf(c, fc, -6.0f, kFs); },
       reference::invert(highShelf2)},
      {"PeakBoost", [](BiquadCoeffs* c, float fc) { kv_biquad_peak(c, fc, 9.0f, 2.5f, kFs); }, peak},
      {"PeakCut", [](BiquadCoeffs* c, float fc) { kv_biquad_peak(c, fc, -9.0f, 2.5f, kFs); },
       reference::invert(peak)},
  };
}

// GoogleTest finds this overload through the argument's namespace and prints the label when a case
// fails, instead of the raw bytes of the struct.
void PrintTo(const DesignCase& c, std::ostream* os) { *os << c.label; }

// Needs no set-up of its own; it exists so that each TEST_P below runs once per row of
// designCases.
class BiquadDesign : public ::testing::TestWithParam<DesignCase> {};

// The record equals the bilinear transform of the analog prototype, and its
// response matches the prototype in magnitude and phase.
TEST_P(BiquadDesign, MatchesTheBilinearTransformOfItsPrototype) {
  const DesignCase& design = GetParam();
  for (const float fc : {40.0f, 1000.0f, 8000.0f, 20000.0f}) {
    SCOPED_TRACE(fc);
    BiquadCoeffs c;
    design.design(&c, fc);
    const reference::Digital expected = reference::bilinear(design.prototype, fc, kFs);
    // First-order prototypes have no second-order terms, so zeros stand in for b2 and a2 on both
    // sides here, and the real values are checked separately below.
    const double got[] = {c.b0, c.b1, expected.b.size() > 2 ? c.b2 : 0.0, c.a1,
                          expected.a.size() > 2 ? c.a2 : 0.0};
    const double want[] = {expected.b[0], expected.b[1], expected.b.size() > 2 ? expected.b[2] : 0.0,
                           expected.a[1], expected.a.size() > 2 ? expected.a[2] : 0.0};
    // The tolerance is absolute for coefficients up to 1 and relative above that.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(got[i], want[i], 1e-7 * std::max(1.0, std::fabs(want[i]))) << i;
    if (expected.b.size() <= 2) {
      // A first-order design must store exact zeros, since the runner is given the same
      // five-coefficient record for either order.
      EXPECT_EQ(c.b2, 0.0f);
      EXPECT_EQ(c.a2, 0.0f);
    }
    // Of the corners above, this skips 40 Hz; its coefficients have already been compared.
    if (fc < 1000.0f) continue;  // single-precision poles near 1 limit the response check
    for (const double f : {0.0, 0.1 * fc, 0.5 * fc, 1.0 * fc, 2.0 * fc, 0.45 * kFs}) {
      // Probes at or above half the sample rate have no meaning for the digital filter. The probe
      // at 2 * fc lands there for high corners: a 20000 Hz corner puts it at 40000 Hz.
      if (f >= 0.5 * kFs) continue;
      const auto want = reference::analogResponse(design.prototype, f, fc, kFs);
      const auto have = reference::response(reference::digital(c), f, kFs);
      // The error limit is relative, but stops shrinking at 1e-7, so that a response near zero,
      // such as a high-pass at 0 Hz, can still be compared.
      EXPECT_NEAR(std::abs(have), std::abs(want), 1e-4 * std::max(1e-3, std::abs(want))) << f << " Hz";
      if (std::abs(want) > 1e-3) {
        // Taking the angle of the quotient avoids a false jump of a full turn when the two phases
        // lie on either side of pi. The guard above keeps out responses too small to have a usable
        // phase, including a division by zero.
        EXPECT_NEAR(std::arg(have / want), 0.0, 1e-4) << f << " Hz";
      }
    }
  }
}

// A corner at or above half the sample rate is designed at half the sample rate.
TEST_P(BiquadDesign, CornerAboveNyquistIsDesignedAtNyquist) {
  BiquadCoeffs atNyquist, above, farAbove;
  GetParam().design(&atNyquist, 0.5f * kFs);
  GetParam().design(&above, 0.5f * kFs + 1.0f);
  GetParam().design(&farAbove, 1e6f);
  // Equality is exact because a limited corner should enter the design as the very same number,
  // whether it was 1 Hz too high or far beyond.
  for (const BiquadCoeffs& c : {above, farAbove}) {
    EXPECT_EQ(c.b0, atNyquist.b0);
    EXPECT_EQ(c.b1, atNyquist.b1);
    EXPECT_EQ(c.b2, atNyquist.b2);
    EXPECT_EQ(c.a1, atNyquist.a1);
    EXPECT_EQ(c.a2, atNyquist.a2);
    // Two equal infinities would pass the comparisons above, so finiteness is checked on its own.
    // The tangent used in bilinear designs grows without bound as the corner approaches half the
    // sample rate.
    EXPECT_TRUE(std::isfinite(c.b0) && std::isfinite(c.a1) && std::isfinite(c.a2));
  }
}

// The runner's impulse response equals a double-precision filter with the
// reference coefficients.
TEST_P(BiquadDesign, RunnerImpulseResponseMatchesDoubleReference) {
  const float fc = 2000.0f;
  BiquadCoeffs c;
  GetParam().design(&c, fc);
  std::vector<double> impulse(300, 0.0);
  // A unit impulse from a zero state exposes the coefficients and the recursion together; an error
  // in the feedback part shows up in the later samples.
  impulse[0] = 1.0;
  const std::vector<double> want =
      reference::filter(reference::bilinear(GetParam().prototype, fc, kFs), impulse);
  std::vector<float> buffer(impulse.begin(), impulse.end());
  BiquadState state{};
  // Input and output are the same buffer, so this also covers filtering in place.
  kv_biquad_run(&c, &state, buffer.data(), buffer.data(), static_cast<int>(buffer.size()));
  for (size_t i = 0; i < buffer.size(); ++i) ASSERT_NEAR(buffer[i], want[i], 2e-6) << i;
}

// The All prefix names these suites All/BiquadDesign, which keeps them apart from the plain
// BiquadDesign tests below. Labels become part of the test names, so they must be unique and made
// of letters and digits.
INSTANTIATE_TEST_SUITE_P(All, BiquadDesign, ::testing::ValuesIn(designCases()),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(BiquadDesign, HandWorkedValues) {
  BiquadCoeffs c;
  kv_biquad_lp_butter(&c, 1000.0f, kFs);
  EXPECT_NEAR(reference::db(reference::response(reference::digital(c), 0.0, kFs)), 0.0, 1e-4);
  // A Butterworth filter passes half the power at its corner, and 10 log10(0.5) = -3.0103 dB.
  EXPECT_NEAR(reference::db(reference::response(reference::digital(c), 1000.0, kFs)), -3.0103, 1e-3);
  kv_biquad_hp_butter(&c, 1000.0f, kFs);
  EXPECT_NEAR(reference::db(reference::response(reference::digital(c), 0.5 * kFs, kFs)), 0.0, 1e-4);
  EXPECT_NEAR(reference::db(reference::response(reference::digital(c), 1000.0, kFs)), -3.0103, 1e-3);
  // The first-order shelf reaches its full gain only at 0 Hz.
  kv_biquad_lowshelf1(&c, 1000.0f, 6.0f, kFs);
  // With g = 1.995 the prototype (g + s) / (1 + s) has power (g^2 + 1) / 2 = 2.49 at the corner,
  // which is 3.96 dB rather than half of 6 dB.
  EXPECT_NEAR(reference::db(reference::response(reference::digital(c), 1000.0, kFs)), 3.96, 0.01);
  EXPECT_NEAR(reference::db(reference::response(reference::digital(c), 0.0, kFs)), 6.0, 1e-4);
}

TEST(BiquadDesign, ZeroGainGivesUnity) {
  BiquadCoeffs c;
  // Negative zero and NaN must act like zero gain and give the exact pass-through record, so that
  // a NaN gain does not spread into the signal.
  for (const float gain : {0.0f, -0.0f, NAN}) {
    kv_biquad_peak(&c, 1000.0f, gain, 1.0f, kFs);
    EXPECT_EQ(c.b0, 1.0f);
    EXPECT_EQ(c.b1, 0.0f);
    EXPECT_EQ(c.b2, 0.0f);
    EXPECT_EQ(c.a1, 0.0f);
    EXPECT_EQ(c.a2, 0.0f);
  }
  using Shelf = void (*)(BiquadCoeffs*, float, float, float);
  for (const Shelf shelf : {Shelf(kv_biquad_lowshelf1), Shelf(kv_biquad_highshelf1),
                            Shelf(kv_biquad_lowshelf), Shelf(kv_biquad_highshelf)}) {
    shelf(&c, 1000.0f, 0.0f, kFs);
    EXPECT_EQ(c.b0, 1.0f);
    // For shelves it is enough that numerator and denominator agree: they cancel to a gain of 1
    // even where the coefficients themselves are not zero.
    EXPECT_EQ(c.b1, c.a1);
    EXPECT_EQ(c.b2, c.a2);
  }
}

// A boost followed by the cut of the same design passes a signal unchanged.
TEST(BiquadRunner, BoostThenCutPassesUnchanged) {
  using Design = std::function<void(BiquadCoeffs*, float gain)>;
  const Design designs[] = {
      [](BiquadCoeffs* c, float g) { kv_biquad_lowshelf1(c, 300.0f, g, kFs); },
      [](BiquadCoeffs* c, float g) { kv_biquad_highshelf1(c, 3000.0f, g, kFs); },
      [](BiquadCoeffs* c, float g) { kv_biquad_lowshelf(c, 300.0f, g, kFs); },
      [](BiquadCoeffs* c, float g) { kv_biquad_highshelf(c, 3000.0f, g, kFs); },
      [](BiquadCoeffs* c, float g) { kv_biquad_peak(c, 1000.0f, g, 0.7f, kFs); },
  };
  // A fixed seed gives the generator the same sequence on each run, and broadband noise excites
  // the whole spectrum, so a mismatch at any frequency can show.
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> input(4000);
  for (float& x : input) x = uniform(random);
  for (const Design& design : designs) {
    BiquadCoeffs boost, cut;
    design(&boost, 6.0f);
    design(&cut, -6.0f);
    std::vector<float> signal = input;
    // Each filter needs its own state, because the cut's past inputs are the boost's past outputs.
    BiquadState s1{}, s2{};
    kv_biquad_run(&boost, &s1, signal.data(), signal.data(), static_cast<int>(signal.size()));
    kv_biquad_run(&cut, &s2, signal.data(), signal.data(), static_cast<int>(signal.size()));
    for (size_t i = 0; i < signal.size(); ++i) ASSERT_NEAR(signal[i], input[i], 1e-4) << i;
  }
}

TEST(BiquadRunner, BlockSplitsGiveIdenticalOutputAndEmptyBlocksChangeNothing) {
  BiquadCoeffs c;
  kv_biquad_peak(&c, 500.0f, 4.0f, 1.5f, kFs);
  std::vector<float> input(1000);
  // The added 0.5 on every seventh sample breaks up the smooth sine, so a history error at a block
  // edge is harder to miss.
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.05f * i) + (i % 7 == 0 ? 0.5f : 0.0f);
  std::vector<float> whole(input.size());
  BiquadState oneCall{};
  kv_biquad_run(&c, &oneCall, input.data(), whole.data(), static_cast<int>(input.size()));

  const unsigned seed = 11;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  std::vector<float> pieces(input.size());
  BiquadState state{};
  for (size_t at = 0; at < input.size();) {
    // Drawing from 0 to 40 includes empty blocks, which leave the position where it is and draw
    // again; the limit stops the last piece at the end of the input.
    const int count =
        std::min<int>(std::uniform_int_distribution<int>(0, 40)(random), static_cast<int>(input.size() - at));
    const BiquadState before = state;
    kv_biquad_run(&c, &state, input.data() + at, pieces.data() + at, count);
    if (count == 0) {
      EXPECT_EQ(std::memcmp(&before, &state, sizeof state), 0);
    }
    at += count;
  }
  EXPECT_EQ(pieces, whole);
  // Equal final states mean that a following block would also continue identically, which equal
  // output alone does not show.
  EXPECT_EQ(std::memcmp(&oneCall, &state, sizeof state), 0);
  // The state holds plain past inputs and outputs, newest in x1 and y1.
  EXPECT_EQ(state.x1, input.back());
  EXPECT_EQ(state.y1, whole.back());
  EXPECT_EQ(state.y2, whole[whole.size() - 2]);
}

TEST(BiquadRunner, StridedFiltersOneChannelOfAnInterleavedBuffer) {
  BiquadCoeffs c;
  kv_biquad_lp_butter(&c, 800.0f, kFs);
  std::vector<float> left(500), right(500), stereo;
  for (size_t i = 0; i < left.size(); ++i) {
    left[i] = std::sin(0.3f * i);
    right[i] = std::cos(0.11f * i);
    stereo.push_back(left[i]);
    stereo.push_back(right[i]);
  }
  BiquadState mono{}, strided{};
  kv_biquad_run(&c, &mono, left.data(), left.data(), static_cast<int>(left.size()));
  // The count is in samples of one channel, 500, not the 1000 floats of the buffer; the stride of
  // 2 steps over the right channel.
  kv_biquad_run_strided(&c, &strided, stereo.data(), stereo.data(), static_cast<int>(left.size()), 2);
  for (size_t i = 0; i < left.size(); ++i) {
    ASSERT_EQ(stereo[2 * i], left[i]) << i;
    // The right channel must come back untouched, since the call works in place on the shared
    // buffer.
    ASSERT_EQ(stereo[2 * i + 1], right[i]) << i;
  }
}

}  // namespace

// Every chain of 1 to 4 sections over 1 to 4 lanes gives, bit for bit, what
// one kv_biquad_run per lane and section gives, with states carried over
// blocks of random lengths and lanes filtered in place or into other buffers.
// Shared chains (kv_biquad_run_chain) and a chain per lane (kv_biquad_run_chains).
TEST(BiquadRunner, ChainsMatchSectionBySectionRunsExactly) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  BiquadCoeffs designs[KV_BIQUAD_CHAIN_MAX];
  kv_biquad_peak(&designs[0], 300.0f, 6.0f, 2.0f, 48000.0f);
  kv_biquad_lp_butter(&designs[1], 30.0f, 48000.0f);
  kv_biquad_highshelf(&designs[2], 4000.0f, -9.0f, 48000.0f);
  kv_biquad_hp_butter(&designs[3], 120.0f, 48000.0f);
  for (const bool ownChains : {false, true}) {
    for (int sections = 1; sections <= KV_BIQUAD_CHAIN_MAX; ++sections) {
      for (int lanes = 1; lanes <= KV_BIQUAD_CHAIN_MAX; ++lanes) {
        SCOPED_TRACE(testing::Message()
                     << sections << " sections, " << lanes << " lanes, own chains " << ownChains);
        // With own chains the designs rotate by lane, so lane 3 with three sections runs designs
        // 3, 0, 1. A runner that gave each lane the first lane's coefficients would fail as soon
        // as there are two lanes.
        auto design = [&](int l, int s) { return &designs[ownChains ? (l + s) % KV_BIQUAD_CHAIN_MAX : s]; };
        // Odd lane counts filter in place and even ones into separate buffers, so both kinds are
        // covered without another loop.
        const bool inPlace = lanes % 2 == 1;
        std::vector<std::vector<float>> x(static_cast<size_t>(lanes)), chained(x.size()), reference(x.size());
        // States lie lane by lane, with section s of lane l at l * sections + s, and the
        // coefficient pointers of own chains follow the same order. Both sets start at zero.
        std::vector<BiquadState> chainStates(static_cast<size_t>(lanes * sections)),
            referenceStates = chainStates;
        std::vector<const BiquadCoeffs*> coeffs;
        std::vector<BiquadState*> states;
        // A shared chain passes one list of sections for the whole call, so just lane 0 is added.
        for (int l = 0; l < (ownChains ? lanes : 1); ++l)
          for (int s = 0; s < sections; ++s) coeffs.push_back(design(l, s));
        // These pointers refer into chainStates, which must not be resized while they are in use.
        for (BiquadState& st : chainStates) states.push_back(&st);
        for (int block = 0; block < 5; ++block) {
          // Lengths run from 0 to 299, so short and empty blocks can occur between longer ones.
          const int n = static_cast<int>(rng() % 300);
          std::vector<const float*> in;
          std::vector<float*> out;
          for (int l = 0; l < lanes; ++l) {
            std::vector<float>& lane = x[static_cast<size_t>(l)];
            lane.resize(static_cast<size_t>(n));
            for (float& v : lane) v = uniform(rng);
            // Copied before the pointers below are taken, since the assignment may move the
            // buffer. In place, this copy is the input; otherwise the runner overwrites it.
            chained[static_cast<size_t>(l)] = lane;
            reference[static_cast<size_t>(l)].assign(static_cast<size_t>(n), 0.0f);
            in.push_back(inPlace ? chained[static_cast<size_t>(l)].data() : lane.data());
            out.push_back(chained[static_cast<size_t>(l)].data());
            // The first section reads the untouched input and later ones read the previous
            // section's result, filtering it in place. The reference therefore does not depend on
            // the buffers given to the chain.
            const float* from = lane.data();
            for (int s = 0; s < sections; ++s) {
              kv_biquad_run(design(l, s), &referenceStates[static_cast<size_t>(l * sections + s)], from,
                            reference[static_cast<size_t>(l)].data(), n);
              from = reference[static_cast<size_t>(l)].data();
            }
          }
          if (ownChains)
            kv_biquad_run_chains(coeffs.data(), sections, states.data(), lanes, in.data(), out.data(), n);
          else
            kv_biquad_run_chain(coeffs.data(), sections, states.data(), lanes, in.data(), out.data(), n);
          for (int l = 0; l < lanes; ++l)
            ASSERT_EQ(0, std::memcmp(chained[static_cast<size_t>(l)].data(),
                                     reference[static_cast<size_t>(l)].data(),
                                     sizeof(float) * static_cast<size_t>(n)));
        }
        // Comparing bytes is stricter than comparing floats, as it also tells 0.0 from -0.0. It
        // runs after five blocks, so it covers the state carried between them.
        ASSERT_EQ(0, std::memcmp(chainStates.data(), referenceStates.data(),
                                 sizeof(BiquadState) * chainStates.size()));
      }
    }
  }
}
