/* ==== Equaliser cell designs ====
 * One second-order section per cell, by the bilinear transform with the
 * corner prewarped (K = tan(pi f0 / fs), f0 = min(f, fs/2)).
 * Shelves and peak: U. Zoelzer, "Digital Audio Signal Processing", 2nd ed.,
 * Wiley 2008, section 5.2 (tables 5.3 to 5.5); each cut is the inverse of
 * the boost. Second-order all-pass: P. A. Regalia, S. K. Mitra, "Tunable
 * digital frequency response equalization filters", IEEE Trans. ASSP 35
 * (1987), as Zoelzer gives it. Pass types: Butterworth pole pairs at the
 * angles (2i + 1) pi / (2N), each section 1 / (S^2 + 2c S + 1) on the
 * normalised axis S = s / K; the shelves with Q put the damping z in the
 * same place.
 * Kept as the device has them: the first-order types 8, 13, 18 and 26 are
 * biquads whose numerator and denominator share a (1 + z^-1) factor, and
 * the types the device computes in single precision are computed so here. */

#include <algorithm>
#include <cmath>
#include <utility>

#include "cal_internal.h"

#define CAL_EQ_TYPE_NAMES(bell)                                                                              \
  "Off", "Low Pass (12dB/oct)", "High Pass (12dB/oct)", "Low Shelving (12dB/oct)",                           \
      "High Shelving (12dB/oct)", bell, "All Pass 2 (invert band)", "All Pass 1 (invert high)",              \
      "Low Shelving (6dB/oct)", "Low Shelving (18dB/oct)", "Low Shelving (18dB/oct) B",                      \
      "Low Shelving (24dB/oct)", "Low Shelving (24dB/oct) B", "High Shelving (6dB/oct)",                     \
      "High Shelving (18dB/oct)", "High Shelving (18dB/oct) B", "High Shelving (24dB/oct)",                  \
      "High Shelving (24dB/oct) B", "Low Pass (6dB/oct)", "Low Pass Lw-R (12dB/oct)", "Low Pass (18dB/oct)", \
      "Low Pass (18dB/oct) B", "Low Pass (24dB/oct)", "Low Pass (24dB/oct) B", "Low Pass Lw-R (24dB/oct)",   \
      "Low Pass Lw-R (24dB/oct) B", "High Pass (6dB/oct)", "High Pass Lw-R (12dB/oct)",                      \
      "High Pass (18dB/oct)", "High Pass (18dB/oct) B", "High Pass (24dB/oct)", "High Pass (24dB/oct) B",    \
      "High Pass Lw-R (24dB/oct)", "High Pass Lw-R (24dB/oct) B", "High Pass with Q (12dB/oct)",             \
      "Low Shelving with Q (12dB/oct)", "High Shelving with Q (12dB/oct)"

const char* const kCalEqTypeNames[CAL_EQ_TYPE_COUNT + 1] = {CAL_EQ_TYPE_NAMES("Bell"), nullptr};
const char* const kCalEqTypeNamesPadded[CAL_EQ_TYPE_COUNT + 1] = {
    CAL_EQ_TYPE_NAMES("Bell                      "), nullptr};

namespace {

constexpr float kPiF = static_cast<float>(M_PI);
constexpr float kSqrt2F = static_cast<float>(M_SQRT2);

constexpr BiquadCoeffs kUnity = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f};

BiquadCoeffs rounded(double b0, double b1, double b2, double a1, double a2) {
  return BiquadCoeffs{static_cast<float>(b0), static_cast<float>(b1), static_cast<float>(b2),
                      static_cast<float>(a1), static_cast<float>(a2)};
}

/* A numerator and denominator in the same terms, each divided by d. */
BiquadCoeffs normalised(float b0, float b1, float b2, float a1, float a2, float d) {
  return BiquadCoeffs{b0 / d, b1 / d, b2 / d, a1 / d, a2 / d};
}

/* ---- Shelves and peak of fixed gain sign (single precision) ---- */

/* Types 3 and 4: Q = 1/sqrt(2); boost or cut by v = 10^(|G|/20). */
BiquadCoeffs shelf2(bool high, float K, float v, bool boost) {
  const float K2 = K * K;
  const float sv = sqrtf(2.0f * v) * K;
  const float s2 = kSqrt2F * K;
  /* Terms of the boost: numerator (n0, n1, n2), denominator (d0, d1, d2),
   * each as x + y K + z K^2 at z^0, 2(...) at z^-1, x - y K + z K^2 at z^-2. */
  float nx, nz, dx, dz;
  if (high) {
    nx = v;
    nz = 1.0f;
  } else {
    nx = 1.0f;
    nz = v;
  }
  dx = 1.0f;
  dz = 1.0f;
  float ns = sv, ds = s2;
  if (!boost) {
    std::swap(nx, dx);
    std::swap(nz, dz);
    std::swap(ns, ds);
  }
  const float d = dx + ds + dz * K2;
  return normalised(nx + ns + nz * K2, 2.0f * (nz * K2 - nx), nx - ns + nz * K2, 2.0f * (dz * K2 - dx),
                    dx - ds + dz * K2, d);
}

/* Type 5. */
BiquadCoeffs peak(float K, float v, float q, bool boost) {
  const float K2 = K * K;
  const float wide = v * K / q, narrow = K / q;
  const float num = boost ? wide : narrow, den = boost ? narrow : wide;
  const float d = 1.0f + den + K2;
  const float b1 = 2.0f * (K2 - 1.0f);
  return normalised(1.0f + num + K2, b1, 1.0f - num + K2, b1, 1.0f - den + K2, d);
}

/* Types 8 and 13: first-order shelves times (1 + z^-1) / (1 + z^-1);
 * C = 1/K. */
BiquadCoeffs shelf1(bool high, float C, float v, bool boost) {
  if (!high) {
    if (boost) return normalised(C + v, 2.0f * v, v - C, 2.0f, 1.0f - C, C + 1.0f);
    return normalised(C + 1.0f, 2.0f, 1.0f - C, 2.0f * v, v - C, C + v);
  }
  if (boost) return normalised(v * C + 1.0f, 2.0f, 1.0f - v * C, 2.0f, 1.0f - C, C + 1.0f);
  return normalised(C + 1.0f, 2.0f, 1.0f - C, 2.0f, 1.0f - v * C, v * C + 1.0f);
}

/* ---- Pass types ---- */

/* Types 24/25 and 32/33: second-order Butterworth in single precision. */
BiquadCoeffs butter2(bool high, float K) {
  const float K2 = K * K;
  const float d = 1.0f + kSqrt2F * K + K2;
  const float a1 = 2.0f * (K2 - 1.0f), a2 = 1.0f - kSqrt2F * K + K2;
  if (high) return normalised(1.0f, -2.0f, 1.0f, a1, a2, d);
  return normalised(K2, 2.0f * K2, K2, a1, a2, d);
}

/* Low-pass pole pair (c, s^2) with t = 1/K: 1 / ((S + c)^2 + s^2). */
BiquadCoeffs lowpassPair(double t, double c, double s2) {
  const double d = (t + c) * (t + c) + s2;
  return rounded(1.0 / d, 2.0 / d, 1.0 / d, 2.0 * ((t + c) * (c - t) + s2) / d, ((c - t) * (c - t) + s2) / d);
}

/* High-pass pole pair (c, s^2): S^2 / ((S + c)^2 + s^2) in terms of K. */
BiquadCoeffs highpassPair(double K, double c, double s2) {
  const double d = (K + c) * (K + c) + s2;
  return rounded(1.0 / d, -2.0 / d, 1.0 / d, 2.0 * ((K + c) * (K - c) - s2) / d,
                 ((K - c) * (K - c) + s2) / d);
}

/* ---- Types with damping from Q (34 to 36) ---- */

/* The effective Q grows from a floor by a seventh of Q above 0.2; the
 * offset is formed in single precision. */
double damping(float q, double floor_q, double floor_damping) {
  const float offset = q - 0.2f;
  const double qe = floor_q + static_cast<double>(offset) / 7.0;
  return qe >= floor_q ? 1.0 / (2.0 * qe) : floor_damping;
}

double highpassDamping(float q) { return damping(q, 0.71, 1.0 / 1.42); }
double shelfDamping(float q) { return damping(q, 0.05, 1.0 / (2.0 * static_cast<double>(0.05f))); }

/* Types 35 and 36: shelf of signed gain G with damping z. A cut moves the
 * corner by sqrt(V) so that the shelf mirrors the boost. */
BiquadCoeffs shelfWithQ(bool high, double K, double gain_db, double z) {
  const double v = std::pow(10.0, gain_db / 20.0);
  const double sv = std::sqrt(v);
  double u;
  if (high) {
    u = gain_db >= 0.0 ? K : K * sv;
  } else {
    u = gain_db >= 0.0 ? 1.0 / K : sv / K;
  }
  const double u2 = u * u;
  const double d = u2 + 2.0 * z * u + 1.0;
  const double b0 = (u2 + 2.0 * z * sv * u + v) / d;
  const double b2 = (u2 - 2.0 * z * sv * u + v) / d;
  const double a2 = (u2 - 2.0 * z * u + 1.0) / d;
  if (high) return rounded(b0, 2.0 * (u2 - v) / d, b2, 2.0 * (u2 - 1.0) / d, a2);
  return rounded(b0, 2.0 * (v - u2) / d, b2, 2.0 * (1.0 - u2) / d, a2);
}

/* ---- Designs of the order-N modules ---- */

BiquadCoeffs fromFirstOrder(const IirFirstOrderCoeffs& f) {
  return BiquadCoeffs{f.b0, f.b1, 0.0f, f.a1, 0.0f};
}

/* Section `part` of an order-N shelf: 0 and 1 the second-order sections,
 * -1 the first-order section. */
BiquadCoeffs shelfPart(bool high, unsigned order, int part, float f0, float gain_db, float fs) {
  IirSosCoeffs sos{};
  if (high) {
    kv_iir_highshelff(&sos, order, f0, gain_db, fs);
  } else {
    kv_iir_lowshelff(&sos, order, f0, gain_db, fs);
  }
  return part < 0 ? fromFirstOrder(sos.first) : sos.sections[part];
}

/* Butterworth pole angles of orders 3 and 4 (cos, sin of the angle). */
constexpr double kCos3 = 0.49999999999999994, kSin3 = 0.8660254037844387;
constexpr double kCos4a = 0.3826834323650898, kSin4a = 0.9238795325112867;
constexpr double kCos4b = 0.9238795325112867, kSin4b = 0.38268343236508984;

}  // namespace

int cal_eqdesign(BiquadCoeffs* out, int32_t type, float freq_hz, float gain_db, float q, float fs_hz) {
  if (type < 0 || type > CAL_EQ_TYPE_MAX) return CAL_ERR_INVALID;
  const float f0 = std::min(freq_hz, fs_hz / 2.0f);
  const float Kf = tanf(kPiF * f0 / fs_hz);
  const double K = std::tan(M_PI * static_cast<double>(f0) / static_cast<double>(fs_hz));
  const double t = 1.0 / K;
  /* Fixed-sign gain of types 3, 4, 5, 8 and 13: 0 dB or NaN is unity. */
  const float v = powf(10.0f, std::fabs(gain_db) / 20.0f);
  const bool boost = gain_db > 0.0f;
  const bool unity = gain_db == 0.0f || std::isnan(gain_db);

  switch (type) {
    case 0:
      *out = kUnity;
      break;
    case 1:
      kv_biquad_lp_butter(out, f0, fs_hz);
      break;
    case 2:
      kv_biquad_hp_butter(out, f0, fs_hz);
      break;
    case 3:
    case 4:
      *out = unity ? kUnity : shelf2(type == 4, Kf, v, boost);
      break;
    case 5:
      *out = unity ? kUnity : peak(Kf, v, q, boost);
      break;
    case 6: {
      const float kb = tanf(kPiF * f0 / (q * fs_hz));
      const float c = (kb - 1.0f) / (kb + 1.0f);
      const float d = -cosf(2.0f * kPiF * f0 / fs_hz);
      *out = BiquadCoeffs{-c, d * (1.0f - c), 1.0f, d * (1.0f - c), -c};
      break;
    }
    case 7: {
      const float c = (Kf - 1.0f) / (Kf + 1.0f);
      *out = BiquadCoeffs{c, 1.0f, 0.0f, c, 0.0f};
      break;
    }
    case 8:
    case 13: {
      const float C = tanf(kPiF / 2.0f - kPiF * f0 / fs_hz);
      *out = unity ? kUnity : shelf1(type == 13, C, v, boost);
      break;
    }
    case 9:
    case 10:
      *out = shelfPart(false, 3, type == 9 ? 0 : -1, f0, gain_db, fs_hz);
      break;
    case 11:
    case 12:
      *out = shelfPart(false, 4, type - 11, f0, gain_db, fs_hz);
      break;
    case 14:
    case 15:
      *out = shelfPart(true, 3, type == 14 ? 0 : -1, f0, gain_db, fs_hz);
      break;
    case 16:
    case 17:
      *out = shelfPart(true, 4, type - 16, f0, gain_db, fs_hz);
      break;
    case 18:
      *out = normalised(Kf, 2.0f * Kf, Kf, 2.0f * Kf, Kf - 1.0f, Kf + 1.0f);
      break;
    case 19: {
      const double p = 1.0 / (1.0 + t), r = (1.0 - t) / (1.0 + t);
      *out = rounded(p * p, 2.0 * p * p, p * p, 2.0 * r, r * r);
      break;
    }
    case 20:
      *out = lowpassPair(t, kCos3, 0.7500000000000001);
      break;
    case 21:
      *out = rounded(1.0 / (1.0 + t), 1.0 / (1.0 + t), 0.0, (1.0 - t) / (1.0 + t), 0.0);
      break;
    case 22:
      *out = lowpassPair(t, kCos4a, 0.8535533905932737);
      break;
    case 23:
      *out = lowpassPair(t, kCos4b, 0.1464466094067263);
      break;
    case 24:
    case 25:
      *out = butter2(false, Kf);
      break;
    case 26:
      *out = normalised(1.0f, 0.0f, -1.0f, 2.0f * Kf, Kf - 1.0f, Kf + 1.0f);
      break;
    case 27: {
      const double p = 1.0 / (1.0 + K), r = (K - 1.0) / (K + 1.0);
      *out = rounded(p * p, -2.0 * p * p, p * p, 2.0 * r, r * r);
      break;
    }
    case 28:
      *out = highpassPair(K, kCos3, kSin3 * kSin3);
      break;
    case 29:
      *out = rounded(1.0 / (1.0 + K), -1.0 / (1.0 + K), 0.0, (K - 1.0) / (K + 1.0), 0.0);
      break;
    case 30:
      *out = highpassPair(K, kCos4a, kSin4a * kSin4a);
      break;
    case 31:
      *out = highpassPair(K, kCos4b, kSin4b * kSin4b);
      break;
    case 32:
    case 33:
      *out = butter2(true, Kf);
      break;
    case 34: {
      /* (K + z)^2 + 1 - z^2 has the pole pair of damping z. */
      const double z = highpassDamping(q);
      *out = highpassPair(K, z, 1.0 - z * z);
      break;
    }
    default: /* 35, 36 */
      *out = shelfWithQ(type == 36, K, static_cast<double>(gain_db), shelfDamping(q));
      break;
  }
  return CAL_OK;
}
