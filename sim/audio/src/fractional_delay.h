#pragma once
// Band-limited interpolation between samples: a Blackman-windowed sinc of 32
// taps. Source: J. O. Smith, "Digital Audio Resampling Home Page",
// https://ccrma.stanford.edu/~jos/resample/ (windowed-sinc interpolation);
// Blackman window as in F. J. Harris, "On the use of windows for harmonic
// analysis with the discrete Fourier transform", Proc. IEEE 66(1), 1978, p. 65.

#include <cmath>
#include <cstdint>

namespace sim {

constexpr int kInterpolationHalfWidth = 16;

// Weight of the sample at distance x (in samples) from the wanted position.
inline double interpolationKernel(double x) {
  constexpr double kPi = 3.14159265358979323846;
  if (std::fabs(x) >= kInterpolationHalfWidth) return 0.0;
  if (x == 0.0) return 1.0;
  const double sinc = std::sin(kPi * x) / (kPi * x);
  const double w = kPi * x / kInterpolationHalfWidth;
  return sinc * (0.42 + 0.5 * std::cos(w) + 0.08 * std::cos(2.0 * w));
}

// The signal sample(i) at a real-valued position; exact at whole positions.
template <typename Sample>
float interpolate(double position, const Sample& sample) {
  const double base = std::floor(position);
  const auto i0 = static_cast<int64_t>(base);
  const double fraction = position - base;
  if (fraction == 0.0) return sample(i0);
  double sum = 0.0;
  for (int k = -kInterpolationHalfWidth + 1; k <= kInterpolationHalfWidth; ++k)
    sum += sample(i0 + k) * interpolationKernel(fraction - k);
  return static_cast<float>(sum);
}

}  // namespace sim
