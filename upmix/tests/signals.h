#pragma once
// Test signals and independent frequency-domain references for the stages.

#include <complex>
#include <vector>

#include "crossover_internal.h"

namespace upmix_test {

constexpr int kFrame = 512;  // samples per frame in the tests

// Discrete-time Fourier transform of x at f Hz, in double precision.
inline std::complex<double> dftAt(const std::vector<float>& x, double f, double fs) {
  const double w = -2.0 * 3.14159265358979323846 * f / fs;
  std::complex<double> sum = 0.0;
  for (size_t n = 0; n < x.size(); ++n)
    sum += static_cast<double>(x[n]) * std::polar(1.0, w * static_cast<double>(n));
  return sum;
}

// H(e^jw) of one section from its z-transform.
inline std::complex<double> sectionResponse(const BiquadCoeffs& c, double f, double fs) {
  const std::complex<double> z1 = std::polar(1.0, -2.0 * 3.14159265358979323846 * f / fs);
  const std::complex<double> z2 = z1 * z1;
  return (static_cast<double>(c.b0) + static_cast<double>(c.b1) * z1 + static_cast<double>(c.b2) * z2) /
         (1.0 + static_cast<double>(c.a1) * z1 + static_cast<double>(c.a2) * z2);
}

// Sum of the crossover tree's bands (muted ones left out) at f Hz.
inline std::complex<double> crossoverSum(const M2nCrossover& xo, int bands, const int* mute, double f,
                                         double fs) {
  auto filter = [&](const BiquadCoeffs& c) { return std::pow(sectionResponse(c, f, fs), xo.sections); };
  if (bands == 1) return mute[0] ? 0.0 : 1.0;
  std::complex<double> sum = 0.0;
  for (int b = 0; b < bands; ++b) {
    std::complex<double> h = 1.0;
    if (b < bands - 1) h *= filter(xo.lowpass[b]);
    if (b > 0) h *= filter(xo.highpass[b - 1]);
    if (!mute[b]) sum += h;
  }
  return sum;
}

}  // namespace upmix_test
