/*
 * Checks the Butterworth and shelf designs and the filter runner against double-precision
 * references. A design fills single-precision coefficients, the helpers turn these into
 * polynomials or a complex response, and the result is compared with an analog prototype taken
 * through the bilinear transform. The section designs share one parameterised suite that pairs
 * each with its prototype. The remaining tests cover hand-worked values, corners above half the
 * sample rate, block splitting, order zero and the process exit on orders that are too high.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "filter_reference.h"
#include "kv_iir.h"
#include "test_rate.h"

namespace {

using reference::Analog;
using reference::Digital;
using reference::Poly;

// The denominator's constant term is 1, so a numerator of 1 gives a gain of 1 at 0 Hz.
Analog butterworthLowPass(unsigned order) { return {{1.0}, reference::butterworth(order)}; }

// The numerator is s^n, stored as a single 1 at index n. The denominator is the low-pass one,
// since Butterworth polynomials read the same in both directions and s -> 1/s leaves them as they
// are.
Analog butterworthHighPass(unsigned order) {
  Poly num(order + 1, 0.0);
  num[order] = 1.0;
  return {num, reference::butterworth(order)};
}

// Shelf of order N with gain g: zeros on the Butterworth pole angles scaled
// by g^(1/N). Low: g^(1/N)^N B(s / g^(1/N)) / B(s); high: B(s g^(1/N)) / B(s).
// A cut is the inverse of the boost of the opposite gain.
Analog shelf(bool low, unsigned order, double gain_db) {
  // Recurses once at most, because the negated gain is positive.
  if (gain_db < 0) return reference::invert(shelf(low, order, -gain_db));
  // For 9 dB and order 3, e = 10^(9 / 60) = 1.4125. The low shelf's constant term then becomes e^3
  // = 2.818, which is 9 dB at 0 Hz, while its highest term keeps the factor 1 and so a gain of 1
  // at the top. The high shelf has the powers the other way round.
  const double e = std::pow(10.0, gain_db / 20.0 / order);
  const Poly b = reference::butterworth(order);
  Poly num(b.size());
  for (size_t i = 0; i < b.size(); ++i) num[i] = b[i] * std::pow(e, low ? double(order - i) : double(i));
  return {num, b};
}

// The direct form stores no leading 1, so c.a[0] is the coefficient of 1/z; the 1 is put in front
// here because the reference functions expect it.
Digital digital(const IirDirectCoeffs& c) {
  Digital d{{}, {1.0}};
  for (int i = 0; i <= c.order; ++i) d.b.push_back(c.b[i]);
  for (int i = 0; i < c.order; ++i) d.a.push_back(c.a[i]);
  return d;
}

// An odd order has one first-order section in first, and order / 2 biquads follow: order 7 is
// first plus three sections. Order 0 multiplies nothing and gives 1.
reference::Complex response(const IirSosCoeffs& c, double f) {
  reference::Complex h = 1.0;
  if (c.order % 2) h *= reference::response({{c.first.b0, c.first.b1}, {1.0, c.first.a1}}, f, kFs);
  for (int i = 0; i < c.order / 2; ++i) h *= reference::response(reference::digital(c.sections[i]), f, kFs);
  return h;
}

// Within a relative tolerance plus a floor: what single-precision
// coefficients allow in the stop band.
void expectSameResponse(reference::Complex have, reference::Complex want, double f, double tolerance = 2e-4,
                        double floor = 2e-7) {
  EXPECT_NEAR(std::abs(have), std::abs(want), tolerance * std::abs(want) + floor) << f << " Hz";
  // Phase means little near zero magnitude, and a high-pass is exactly zero at 0 Hz, which would
  // make the quotient useless. Taking the angle of the quotient, not the difference of two angles,
  // avoids a false jump of 2 pi near the wrap.
  if (std::abs(want) > 100 * floor) {
    EXPECT_NEAR(std::arg(have / want), 0.0, tolerance) << f << " Hz";
  }
}

const double kFrequencies[] = {0.0, 300.0, 1500.0, 3000.0, 6000.0, 12000.0, 21000.0};

// The direct forms of every order are the bilinear transforms of the
// Butterworth prototypes (their coefficients and their responses).
TEST(IirDesign, DirectFormsAreButterworthOfEveryOrder) {
  for (unsigned order = 1; order <= KV_IIR_ORDER_MAX; ++order) {
    SCOPED_TRACE(order);
    for (const bool low : {true, false}) {
      const float fc = 3000.0f;
      IirDirectCoeffs c;
      (low ? kv_iir_lpbutterf : kv_iir_hpbutterf)(&c, order, fc, kFs);
      const Analog prototype = low ? butterworthLowPass(order) : butterworthHighPass(order);
      const Digital want = reference::bilinear(prototype, fc, kFs);
      ASSERT_EQ(c.order, static_cast<int>(order));
      const Digital have = digital(c);
      for (unsigned i = 0; i <= order; ++i) {
        // The tolerance is relative for coefficients above 1 and an absolute 1e-6 below, since
        // high orders have large coefficients and also very small ones.
        EXPECT_NEAR(have.b[i], want.b[i], 1e-6 * std::max(1.0, std::fabs(want.b[i]))) << "b" << i;
        EXPECT_NEAR(have.a[i], want.a[i], 1e-6 * std::max(1.0, std::fabs(want.a[i]))) << "a" << i;
      }
      if (order > 6) continue;  // a single polynomial of higher order loses precision in single floats
      for (const double f : kFrequencies) {
        const auto want = reference::analogResponse(prototype, f, fc, kFs);
        // Looser than the default limits, because a single polynomial reacts strongly to rounding.
        // The floor of 1e-3 also means that phase is compared only where the magnitude exceeds
        // 0.1.
        expectSameResponse(reference::response(have, f, kFs), want, f, 1e-3, 1e-3);
      }
    }
  }
}

// Demands identical floats, not close ones: at order 2 both designs must carry out the same
// arithmetic as the biquad designs, also for corners at the top of the range.
TEST(IirDesign, SecondOrderEqualsTheBiquadDesigns) {
  for (const float fc : {50.0f, 1000.0f, 9000.0f, 23999.0f, 30000.0f}) {
    SCOPED_TRACE(fc);
    BiquadCoeffs lp, hp;
    kv_biquad_lp_butter(&lp, fc, kFs);
    kv_biquad_hp_butter(&hp, fc, kFs);
    IirDirectCoeffs directLp, directHp;
    kv_iir_lpbutterf(&directLp, 2, fc, kFs);
    kv_iir_hpbutterf(&directHp, 2, fc, kFs);
    IirSosCoeffs sosLp, sosHp;
    kv_iir_lpbuttersos(&sosLp, 2, fc, kFs);
    kv_iir_hpbuttersos(&sosHp, 2, fc, kFs);
    for (const auto& [biquad, direct, sos] : {std::tie(lp, directLp, sosLp), std::tie(hp, directHp, sosHp)}) {
      // direct.a[0] lines up with the biquad's a1 because the direct form leaves out the leading
      // 1.
      const float fromDirect[] = {direct.b[0], direct.b[1], direct.b[2], direct.a[0], direct.a[1]};
      const float fromSections[] = {sos.sections[0].b0, sos.sections[0].b1, sos.sections[0].b2,
                                    sos.sections[0].a1, sos.sections[0].a2};
      const float expected[] = {biquad.b0, biquad.b1, biquad.b2, biquad.a1, biquad.a2};
      for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(fromDirect[i], expected[i]) << i;
        EXPECT_EQ(fromSections[i], expected[i]) << i;
      }
    }
  }
}

// Ties a design to the analog prototype it must match. Both are function pointers, so a shelf's
// gain has to be written into each lambda, and the two values must agree.
struct SectionCase {
  const char* label;
  void (*design)(IirSosCoeffs*, unsigned order, float fc);
  Analog (*prototype)(unsigned order);
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << c.label; }

const SectionCase kSectionCases[] = {
    {"LowPass", [](IirSosCoeffs* c, unsigned n, float fc) { kv_iir_lpbuttersos(c, n, fc, kFs); },
     butterworthLowPass},
    {"HighPass", [](IirSosCoeffs* c, unsigned n, float fc) { kv_iir_hpbuttersos(c, n, fc, kFs); },
     butterworthHighPass},
    {"LowShelfBoost", [](IirSosCoeffs* c, unsigned n, float fc) { kv_iir_lowshelff(c, n, fc, 9.0f, kFs); },
     [](unsigned n) { return shelf(true, n, 9.0); }},
    {"LowShelfCut", [](IirSosCoeffs* c, unsigned n, float fc) { kv_iir_lowshelff(c, n, fc, -9.0f, kFs); },
     [](unsigned n) { return shelf(true, n, -9.0); }},
    {"HighShelfBoost", [](IirSosCoeffs* c, unsigned n, float fc) { kv_iir_highshelff(c, n, fc, 9.0f, kFs); },
     [](unsigned n) { return shelf(false, n, 9.0); }},
    {"HighShelfCut", [](IirSosCoeffs* c, unsigned n, float fc) { kv_iir_highshelff(c, n, fc, -9.0f, kFs); },
     [](unsigned n) { return shelf(false, n, -9.0); }},
};

class IirSections : public ::testing::TestWithParam<SectionCase> {};

TEST_P(IirSections, CascadeMatchesThePrototypeForEveryOrder) {
  for (unsigned order = 1; order <= KV_IIR_ORDER_MAX; ++order) {
    SCOPED_TRACE(order);
    for (const float fc : {1000.0f, 6000.0f}) {
      IirSosCoeffs c;
      GetParam().design(&c, order, fc);
      ASSERT_EQ(c.order, static_cast<int>(order));
      const Analog prototype = GetParam().prototype(order);
      for (const double f : kFrequencies)
        expectSameResponse(response(c, f), reference::analogResponse(prototype, f, fc, kFs), f);
    }
  }
}

// The runner's impulse response equals a double-precision direct-form
// filter of the prototype.
TEST_P(IirSections, FilterImpulseResponseMatchesDoubleReference) {
  for (unsigned order = 0; order <= KV_IIR_ORDER_MAX; ++order) {
    SCOPED_TRACE(order);
    // Zeroed because order 0 skips the design below: the runner then sees order 0 and must pass
    // the impulse through.
    IirSosCoeffs c{};
    const float fc = 4000.0f;
    if (order > 0) GetParam().design(&c, order, fc);
    std::vector<double> impulse(400, 0.0);
    impulse[0] = 1.0;
    const std::vector<double> want =
        order > 0 ? reference::filter(reference::bilinear(GetParam().prototype(order), fc, kFs), impulse)
                  : impulse;
    // The output starts at -7, so a sample that the runner fails to write can't pass as a correct
    // zero in the tail.
    std::vector<float> in(impulse.begin(), impulse.end()), out(in.size(), -7.0f);
    IirSosState state{};
    kv_iir_filterNf(&state, in.data(), out.data(), static_cast<int>(in.size()), c);
    for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], want[i], 1e-5) << i;
  }
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(All, IirSections, ::testing::ValuesIn(kSectionCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(IirDesign, HandWorkedValues) {
  IirSosCoeffs c;
  kv_iir_lpbuttersos(&c, 4, 1000.0f, kFs);
  // A Butterworth filter of any order is at 1 / sqrt(2) at its corner: 20 log10(0.7071) = -3.0103
  // dB.
  EXPECT_NEAR(reference::db(response(c, 1000.0)), -3.0103, 1e-3);
  auto q = [](const BiquadCoeffs& s, double fc) {
    // Q of the section's analog poles: s^2 + (1/Q) s + 1 after undoing the prewarping.
    const double C = 1.0 / std::tan(M_PI * fc / kFs);
    const double n = (1.0 + s.a1 + s.a2) / 4.0;  // n = 1 / (C^2 + C/Q + 1)
    // 1 / n is C^2 + C/Q + 1, so the bracket leaves C/Q, and dividing C by it gives Q.
    return C / (1.0 / n - C * C - 1.0);
  };
  // The Q values for order 4 are 1 / (2 cos 67.5 deg) = 1.307 and 1 / (2 cos 22.5 deg) = 0.541.
  // The section with the higher Q comes first.
  EXPECT_NEAR(q(c.sections[0], 1000.0), 1.307, 1e-3);
  EXPECT_NEAR(q(c.sections[1], 1000.0), 0.541, 1e-3);

  kv_iir_lowshelff(&c, 3, 500.0f, 9.0f, kFs);
  EXPECT_NEAR(reference::db(response(c, 0.0)), 9.0, 1e-3);
  EXPECT_NEAR(reference::db(response(c, 0.5 * kFs)), 0.0, 1e-4);
}

TEST(IirDesign, CornerAboveNyquistIsDesignedAtNyquist) {
  // Both sides are zeroed because whole structs are compared as bytes: parts that an order leaves
  // unwritten must be equal too. What an earlier order wrote stays equal as well, since both sides
  // go through the same orders.
  IirSosCoeffs atNyquist{}, above{};
  IirDirectCoeffs directAt{}, directAbove{};
  for (unsigned order = 1; order <= KV_IIR_ORDER_MAX; ++order) {
    kv_iir_lowshelff(&atNyquist, order, 0.5f * kFs, 3.0f, kFs);
    kv_iir_lowshelff(&above, order, 40000.0f, 3.0f, kFs);
    EXPECT_EQ(std::memcmp(&atNyquist, &above, sizeof above), 0) << order;
    kv_iir_hpbutterf(&directAt, order, 0.5f * kFs, kFs);
    kv_iir_hpbutterf(&directAbove, order, 1e6f, kFs);
    EXPECT_EQ(std::memcmp(&directAt, &directAbove, sizeof directAbove), 0) << order;
  }
}

TEST(IirDesign, SectionDesignsWriteOnlyWhatTheOrderUses) {
  IirSosCoeffs c;
  // A recognisable pattern shows any write. Order 4 needs two biquads, so first and sections 2 and
  // 3 must still hold it afterwards.
  std::memset(&c, 0x5a, sizeof c);
  const IirSosCoeffs before = c;
  kv_iir_lpbuttersos(&c, 4, 1000.0f, kFs);
  EXPECT_EQ(std::memcmp(&c.first, &before.first, sizeof c.first), 0);
  EXPECT_EQ(std::memcmp(&c.sections[2], &before.sections[2], 2 * sizeof(BiquadCoeffs)), 0);
}

TEST(IirFilter, ShelfBoostThenCutPassesUnchanged) {
  // Order 1 runs the first-order section alone, 3 and 9 combine it with biquads, and 4 uses
  // biquads only.
  for (const unsigned order : {1u, 3u, 4u, 9u}) {
    SCOPED_TRACE(order);
    IirSosCoeffs boost, cut;
    kv_iir_lowshelff(&boost, order, 700.0f, 9.0f, kFs);
    kv_iir_lowshelff(&cut, order, 700.0f, -9.0f, kFs);
    std::mt19937 random(order);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> input(3000);
    for (float& x : input) x = uniform(random);
    std::vector<float> signal = input;
    IirSosState s1{}, s2{};
    // Both passes run in place, which also tests the runner with input and output in one buffer.
    // Each filter needs its own state.
    kv_iir_filterNf(&s1, signal.data(), signal.data(), static_cast<int>(signal.size()), boost);
    kv_iir_filterNf(&s2, signal.data(), signal.data(), static_cast<int>(signal.size()), cut);
    for (size_t i = 0; i < input.size(); ++i) ASSERT_NEAR(signal[i], input[i], 2e-4) << i;
  }
}

TEST(IirFilter, BlockSplitsGiveIdenticalOutput) {
  IirSosCoeffs c;
  kv_iir_hpbuttersos(&c, 7, 200.0f, kFs);
  std::vector<float> input(2000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::sin(0.01f * i * i);
  std::vector<float> whole(input.size()), pieces(input.size());
  IirSosState oneCall{}, state{};
  kv_iir_filterNf(&oneCall, input.data(), whole.data(), static_cast<int>(input.size()), c);
  const unsigned seed = 3;
  SCOPED_TRACE(seed);
  std::mt19937 random(seed);
  for (size_t at = 0; at < input.size();) {
    // The range includes counts of zero and below, which must leave the state untouched and
    // consume no input. The loop still ends, as positive counts keep turning up; the minimum stops
    // the last piece at the end of the input.
    const int count = std::min<int>(std::uniform_int_distribution<int>(-2, 50)(random),
                                    static_cast<int>(input.size() - at));
    const IirSosState before = state;
    kv_iir_filterNf(&state, input.data() + at, pieces.data() + at, count, c);
    if (count <= 0) {
      EXPECT_EQ(std::memcmp(&before, &state, sizeof state), 0);
      continue;
    }
    at += count;
  }
  // Exact equality holds only if the state carries everything from one call to the next, for the
  // first-order section and the three biquads of order 7 alike.
  EXPECT_EQ(pieces, whole);
}

TEST(IirFilter, OrderZeroCopiesTheInput) {
  // All coefficients are zero as well, so a section that ran by mistake would silence the output
  // instead of copying.
  IirSosCoeffs c{};
  IirSosState state{};
  const std::vector<float> input = {0.5f, -1.0f, 0.25f};
  std::vector<float> out(3, 9.0f);
  kv_iir_filterNf(&state, input.data(), out.data(), 3, c);
  EXPECT_EQ(out, input);
}

TEST(IirFilterDeathTest, OrderAboveTheMaximumEndsTheProcess) {
  IirSosCoeffs c{};
  c.order = 10;
  IirSosState state{};
  std::vector<float> buffer(8, 1.0f);
  // EXPECT_EXIT runs the call in a child process, so the exit doesn't end the test run; it checks
  // the status 255 and the text on stderr, where the numbers are the order given and the maximum.
  EXPECT_EXIT(kv_iir_filterNf(&state, buffer.data(), buffer.data(), 8, c), ::testing::ExitedWithCode(255),
              "^ERROR: kv_iir_filterNf: N > KV_IIR_ORDER_MAX \\(10, 9\\)\n$");
  // -1 becomes 2^32 - 1 = 4294967295, so the one upper limit also stops negative orders.
  c.order = -1;  // read as unsigned
  EXPECT_EXIT(kv_iir_filterNf(&state, buffer.data(), buffer.data(), 8, c), ::testing::ExitedWithCode(255),
              "N > KV_IIR_ORDER_MAX \\(4294967295, 9\\)");
  IirSosCoeffs design;
  EXPECT_EXIT(kv_iir_lpbuttersos(&design, 10, 1000.0f, kFs), ::testing::ExitedWithCode(255),
              "ERROR: kv_iir_lpbuttersos: N > KV_IIR_ORDER_MAX \\(10, 9\\)");
}

}  // namespace
