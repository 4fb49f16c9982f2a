/* Curve arithmetic shared by the plots: smoothing a power spectrum onto the
 * plot axis, the power of a section at one frequency, and point-by-point
 * combination of curves. */

#include <algorithm>
#include <cmath>
#include <complex>

#include "cal_internal.h"

namespace {

/* trunc(x) as a bin index, 0 for x <= 0 or NaN, at most limit. */
int64_t binIndex(double x, int64_t limit) {
  if (!(x > 0.0)) return 0;
  if (x >= static_cast<double>(limit)) return limit;
  return static_cast<int64_t>(x);
}

}  // namespace

float cal_smooth_power(const float* power, int32_t nbins, float fs, float freq_hz, float resolution,
                       int32_t harmonic) {
  if (nbins < 1) return NAN;
  const double band = static_cast<double>(freq_hz) * 2.0 * nbins / fs * harmonic;
  const double half_width = std::exp2(0.5 / static_cast<double>(resolution));
  const int64_t limit = static_cast<int64_t>(nbins) + 1;
  int64_t lo = binIndex(band / half_width, limit);
  int64_t hi = std::max(binIndex(band * half_width, limit), lo + 1);
  if (harmonic >= 2) {
    if (hi > nbins) return NAN;
  } else {
    /* A point at or past the last bin keeps the last bin. */
    lo = std::min<int64_t>(lo, nbins - 1);
    hi = std::min<int64_t>(std::max(hi, lo + 1), nbins);
  }
  double sum = 0.0;
  for (int64_t k = lo; k < hi; ++k) sum += power[k];
  return static_cast<float>(sum / static_cast<double>(hi - lo));
}

double cal_section_power(const BiquadCoeffs& s, double w) {
  using Complex = std::complex<double>;
  const Complex u = std::polar(1.0, -w);
  const double b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
  Complex num = b0 + u * (b1 + u * b2);
  Complex den = 1.0 + u * (a1 + u * a2);
  /* A zero on a pole of the unit circle (0/0) occurs at 0 and fs/2 only:
   * the first-order types written as biquads, and corners at fs/2. There
   * the limit is taken, by L'Hopital in u: once for a simple common root,
   * twice for a double one. Below float rounding counts as zero. */
  if (std::fabs(std::sin(w)) < 1e-9) {
    constexpr double kZero = 1e-6;
    const double num_scale = std::fabs(b0) + std::fabs(b1) + std::fabs(b2);
    const double den_scale = 1.0 + std::fabs(a1) + std::fabs(a2);
    auto bothVanish = [&] {
      return std::abs(num) <= kZero * num_scale && std::abs(den) <= kZero * den_scale;
    };
    if (bothVanish()) {
      num = b1 + 2.0 * b2 * u;
      den = a1 + 2.0 * a2 * u;
      if (bothVanish()) {
        num = b2;
        den = a2;
      }
    }
  }
  return std::norm(num) / std::norm(den);
}

void cal_combinecurves(float* out, const float* const* curves, int32_t count, int32_t length, int32_t mode) {
  const int32_t n = std::max(count, 0);
  for (int32_t i = 0; i < length; ++i) {
    double acc = mode == 5 ? 1e20 : 0.0;
    switch (mode) {
      case 0:
      case 1:
        for (int32_t j = 0; j < n; ++j) acc += curves[j][i];
        if (mode == 0 && n > 0) acc /= n;
        break;
      case 2:
      case 3:
        for (int32_t j = 0; j < n; ++j) acc += std::sqrt(static_cast<double>(curves[j][i]));
        if (mode == 2 && n > 0) acc /= n;
        acc *= acc;
        break;
      case 4:
        for (int32_t j = 0; j < n; ++j) {
          if (curves[j][i] > acc) acc = curves[j][i]; /* NaN compares false */
        }
        break;
      case 5:
        for (int32_t j = 0; j < n; ++j) {
          if (curves[j][i] < acc) acc = curves[j][i];
        }
        break;
      default:
        break;
    }
    out[i] = static_cast<float>(acc);
  }
}
