#pragma once
// Independent double-precision filter references for the tests: analog
// prototypes as polynomials in s (ascending powers), a generic bilinear
// transform with prewarping, frequency responses and a direct-form filter.

#include <cmath>
#include <complex>
#include <vector>

#include "kv_biquad.h"

namespace reference {

using Poly = std::vector<double>;  // ascending powers
using Complex = std::complex<double>;

struct Analog {
  Poly num, den;
};

struct Digital {
  Poly b, a;  // ascending powers of 1/z, a[0] = 1
};

inline Complex evaluate(const Poly& p, Complex x) {
  Complex sum = 0.0;
  for (size_t i = p.size(); i-- > 0;) sum = sum * x + p[i];
  return sum;
}

inline Poly multiply(const Poly& p, const Poly& q) {
  Poly r(p.size() + q.size() - 1, 0.0);
  for (size_t i = 0; i < p.size(); ++i)
    for (size_t j = 0; j < q.size(); ++j) r[i + j] += p[i] * q[j];
  return r;
}

inline Analog invert(const Analog& h) { return {h.den, h.num}; }

inline Analog cascade(const Analog& h, const Analog& g) {
  return {multiply(h.num, g.num), multiply(h.den, g.den)};
}

// Normalised analog Butterworth denominator of order n from its poles
// exp(j pi (2k + n + 1) / (2n)), k = 0 .. n-1.
inline Poly butterworth(unsigned order) {
  std::vector<Complex> p{1.0};
  for (unsigned k = 0; k < order; ++k) {
    const Complex pole = std::polar(1.0, M_PI * (2.0 * k + order + 1.0) / (2.0 * order));
    std::vector<Complex> next(p.size() + 1, 0.0);
    for (size_t i = 0; i < p.size(); ++i) {
      next[i] -= pole * p[i];
      next[i + 1] += p[i];
    }
    p = next;
  }
  Poly real;
  for (const Complex& c : p) real.push_back(c.real());
  return real;
}

inline double corner(double fc, double fs) { return std::min(fc, 0.5 * fs); }

// Response of the prototype (corner at s = j) mapped by the bilinear
// transform with the corner fc prewarped to fs.
inline Complex analogResponse(const Analog& h, double f, double fc, double fs) {
  const Complex s(0.0, std::tan(M_PI * f / fs) / std::tan(M_PI * corner(fc, fs) / fs));
  return evaluate(h.num, s) / evaluate(h.den, s);
}

// s = (1 - 1/z) / (K (1 + 1/z)), K = tan(pi fc / fs).
inline Digital bilinear(const Analog& h, double fc, double fs) {
  const double K = std::tan(M_PI * corner(fc, fs) / fs);
  const size_t order = std::max(h.num.size(), h.den.size()) - 1;
  auto map = [&](const Poly& p) {
    Poly out(order + 1, 0.0);
    for (size_t i = 0; i < p.size(); ++i) {
      Poly term{p[i] * std::pow(K, static_cast<double>(order - i))};
      for (size_t m = 0; m < i; ++m) term = multiply(term, {1.0, -1.0});
      for (size_t m = i; m < order; ++m) term = multiply(term, {1.0, 1.0});
      for (size_t k = 0; k < term.size(); ++k) out[k] += term[k];
    }
    return out;
  };
  Digital d{map(h.num), map(h.den)};
  const double a0 = d.a[0];
  for (double& v : d.b) v /= a0;
  for (double& v : d.a) v /= a0;
  return d;
}

inline Digital digital(const BiquadCoeffs& c) { return {{c.b0, c.b1, c.b2}, {1.0, c.a1, c.a2}}; }

inline Complex response(const Digital& d, double f, double fs) {
  const Complex zInv = std::polar(1.0, -2.0 * M_PI * f / fs);
  return evaluate(d.b, zInv) / evaluate(d.a, zInv);
}

inline double db(Complex h) { return 20.0 * std::log10(std::abs(h)); }

inline std::vector<double> filter(const Digital& d, const std::vector<double>& x) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t n = 0; n < x.size(); ++n) {
    double sum = 0.0;
    for (size_t k = 0; k < d.b.size() && k <= n; ++k) sum += d.b[k] * x[n - k];
    for (size_t k = 1; k < d.a.size() && k <= n; ++k) sum -= d.a[k] * y[n - k];
    y[n] = sum;
  }
  return y;
}

}  // namespace reference
