/*
 * Computes the expected responses against which the digital filter designs are compared. A
 * frequency is first mapped to a point on the normalised analogue axis, where the corner lies at s
 * = j, and the prototype of the requested type is evaluated there from a few second-order and
 * first-order factors. Separately, the float coefficients of a finished design are evaluated on
 * the unit circle in double precision, so both sides can be compared at the same frequency.
 * Closed-form Butterworth powers give a further check that does not go through the factors.
 * Nothing here keeps state between calls.
 */
#include "cal_eq_reference.h"

#include <algorithm>
#include <cmath>

namespace caltest {

namespace {

// Damping of a second-order Butterworth, 2 sin(pi / 4). At s = j it gives a magnitude of 1 /
// sqrt(2), about -3 dB.
const double kSqrt2 = std::sqrt(2.0);

/* Damping 2 sin((2i + 1) pi / (2N)) of the i-th pole pair of order N. */
double butterworthDamping(int i, int order) { return 2.0 * std::sin((2 * i + 1) * M_PI / (2.0 * order)); }

Complex lowpass2(Complex s, double damping) { return 1.0 / (s * s + damping * s + 1.0); }
Complex highpass2(Complex s, double damping) { return s * s / (s * s + damping * s + 1.0); }

/* Shelves of linear gain g (g >= 1 boost); a cut is the inverse of the
 * boost of 1/g. */
template <typename Boost>
Complex shelf(double g, Boost boost) {
  // The boost formula is evaluated only for gains of at least 1. For g = 0.5 it runs with 2 and
  // the result is inverted, so a cut mirrors the boost exactly.
  return g >= 1.0 ? boost(g) : 1.0 / boost(1.0 / g);
}

/* One factor of an order-N shelf: e = g^(1/N) per first-order factor. */
Complex lowShelfFactor(Complex s, double e, double damping) {
  // Tends to e^2 at s = 0 and to 1 at high frequencies; the high shelf below swaps the two ends.
  return (s * s + damping * e * s + e * e) / (s * s + damping * s + 1.0);
}
Complex highShelfFactor(Complex s, double e, double damping) {
  return (e * e * s * s + damping * e * s + 1.0) / (s * s + damping * s + 1.0);
}

/* Section `part` of the order-N shelf (-1: the first-order factor). */
Complex orderNShelf(bool high, int order, int part, Complex s, double gain_db) {
  const double g = std::pow(10.0, gain_db / 20.0);
  return shelf(g, [&](double boost) {
    // Here boost is at least 1, whatever the sign of gain_db. For order 3 and a boost of 2, e is
    // 1.26: the pair contributes e^2 = 1.587 and the first-order factor 1.26, together 2.
    const double e = std::pow(boost, 1.0 / order);
    // Must return before the damping is computed, since -1 is not a pole pair index.
    if (part < 0) return high ? (e * s + 1.0) / (s + 1.0) : (s + e) / (s + 1.0);
    const double d = butterworthDamping(part, order);
    return high ? highShelfFactor(s, e, d) : lowShelfFactor(s, e, d);
  });
}

}  // namespace

Complex normalisedAxis(double f, double f0, double fs) {
  // Gives j at f = f0 and 0 at f = 0. Holding f0 to fs / 2 keeps the lower tangent from passing
  // its pole and turning negative.
  return Complex(0.0, std::tan(M_PI * f / fs) / std::tan(M_PI * std::min(f0, fs / 2.0) / fs));
}

double highpassDampingFromQ(double q) {
  // For q = 7.2 this is 1.71 and the damping 0.292. Below q = 0.2 the result stays at 1 / 1.42.
  const double qe = 0.71 + (q - 0.2) / 7.0;
  return qe >= 0.71 ? 1.0 / (2.0 * qe) : 1.0 / 1.42;
}

double shelfDampingFromQ(double q) {
  const double qe = 0.05 + (q - 0.2) / 7.0;
  // The floor of 0.05 limits the damping to 10 and keeps the divisor positive for small q. For q =
  // 1.6 the effective value is 0.25 and the damping 2.
  return 1.0 / (2.0 * std::max(qe, 0.05));
}

Complex eqPrototype(int type, Complex s, double gain_db, double q) {
  const double g = std::pow(10.0, gain_db / 20.0);
  switch (type) {
    case 1:
      return lowpass2(s, kSqrt2);
    case 2:
      return highpass2(s, kSqrt2);
    case 3:
      // A second-order shelf is two first-order factors, so each takes sqrt(v) and the end of the
      // shelf reaches v.
      return shelf(g, [&](double v) { return lowShelfFactor(s, std::sqrt(v), kSqrt2); });
    case 4:
      return shelf(g, [&](double v) { return highShelfFactor(s, std::sqrt(v), kSqrt2); });
    case 5:
      // At s = j the terms s^2 + 1 vanish, leaving (v / q) / (1 / q) = v, the full gain at the
      // centre whatever q is.
      return shelf(g, [&](double v) { return (s * s + v * s / q + 1.0) / (s * s + s / q + 1.0); });
    case 7:
      return (1.0 - s) / (1.0 + s);
    case 8:
      return shelf(g, [&](double v) { return (s + v) / (s + 1.0); });
    case 9:
      // Types 9 and 10 are the two parts of one third-order shelf, and 11 and 12 those of a
      // fourth-order one. Each gets the full gain_db, because orderNShelf takes its own share by
      // the Nth root.
      return orderNShelf(false, 3, 0, s, gain_db);
    case 10:
      return orderNShelf(false, 3, -1, s, gain_db);
    case 11:
      return orderNShelf(false, 4, 0, s, gain_db);
    case 12:
      return orderNShelf(false, 4, 1, s, gain_db);
    case 13:
      return shelf(g, [&](double v) { return (v * s + 1.0) / (s + 1.0); });
    case 14:
      return orderNShelf(true, 3, 0, s, gain_db);
    case 15:
      return orderNShelf(true, 3, -1, s, gain_db);
    case 16:
      return orderNShelf(true, 4, 0, s, gain_db);
    case 17:
      return orderNShelf(true, 4, 1, s, gain_db);
    case 18:
    case 21:
      return 1.0 / (s + 1.0);
    case 19:
      return 1.0 / ((s + 1.0) * (s + 1.0));
    case 20:
      // The damping is 2 sin(30 degrees) = 1; multiplied by the first-order type 21 it forms the
      // third-order Butterworth.
      return lowpass2(s, butterworthDamping(0, 3));
    case 22:
      // The fourth-order dampings are about 0.765 here and 1.848 in the next case. The two are not
      // interchangeable between the types.
      return lowpass2(s, butterworthDamping(0, 4));
    case 23:
      return lowpass2(s, butterworthDamping(1, 4));
    case 24:
    case 25:
      // The same section twice gives the squared Butterworth, -6 dB at the corner.
      return lowpass2(s, kSqrt2);
    case 26:
    case 29:
      return s / (s + 1.0);
    case 27:
      return s * s / ((s + 1.0) * (s + 1.0));
    case 28:
      return highpass2(s, butterworthDamping(0, 3));
    case 30:
      return highpass2(s, butterworthDamping(0, 4));
    case 31:
      return highpass2(s, butterworthDamping(1, 4));
    case 32:
    case 33:
      return highpass2(s, kSqrt2);
    case 34:
      // The helper returns z of s^2 + 2 z s + 1, while the factor functions take the whole middle
      // coefficient, hence the doubling.
      return highpass2(s, 2.0 * highpassDampingFromQ(q));
    case 35:
    case 36: {
      const double z = shelfDampingFromQ(q);
      const bool high = type == 36;
      return shelf(g, [&](double v) {
        return high ? highShelfFactor(s, std::sqrt(v), 2.0 * z) : lowShelfFactor(s, std::sqrt(v), 2.0 * z);
      });
    }
    default:
      return 1.0; /* 0 off; 6 all-pass (unit magnitude) */
  }
}

Complex sectionResponse(const BiquadCoeffs& s, double f, double fs) {
  // u stands for z^-1. The coefficients are widened before any arithmetic, so the only float
  // rounding left is the one stored in the record.
  const Complex u = std::polar(1.0, -2.0 * M_PI * f / fs);
  return (static_cast<double>(s.b0) + u * (static_cast<double>(s.b1) + u * static_cast<double>(s.b2))) /
         (1.0 + u * (static_cast<double>(s.a1) + u * static_cast<double>(s.a2)));
}

Complex cascadeResponse(const IirSosCoeffs& c, double f, double fs) {
  Complex h = 1.0;
  // Odd orders keep their single pole in first; padding it with zero second-order terms lets the
  // same evaluation serve. Order 3 uses first and sections[0], while order 0 returns 1.
  if (c.order % 2 != 0)
    h = sectionResponse(BiquadCoeffs{c.first.b0, c.first.b1, 0.0f, c.first.a1, 0.0f}, f, fs);
  for (int i = 0; i < c.order / 2; ++i) h *= sectionResponse(c.sections[i], f, fs);
  return h;
}

double butterworthLowPower(int order, double f, double fc, double fs) {
  const double w = std::tan(M_PI * f / fs) / std::tan(M_PI * std::min(fc, fs / 2.0) / fs);
  // At f = fc, w is 1 and the power 0.5 for any order.
  return 1.0 / (1.0 + std::pow(w, 2 * order));
}

double butterworthHighPower(int order, double f, double fc, double fs) {
  return 1.0 - butterworthLowPower(order, f, fc, fs);
}

}  // namespace caltest
