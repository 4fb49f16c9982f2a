#pragma once
// Signals and block drivers shared by the streaming-processor tests.

#include <cmath>
#include <random>
#include <vector>

namespace streams {

inline std::vector<float> ramp(int n, float start = 0.0f) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) x[static_cast<size_t>(i)] = start + static_cast<float>(i);
  return x;
}

inline std::vector<float> noise(int n, std::mt19937& rng, float amplitude = 1.0f) {
  std::uniform_real_distribution<float> dist(-amplitude, amplitude);
  std::vector<float> x(static_cast<size_t>(n));
  for (float& v : x) v = dist(rng);
  return x;
}

inline std::vector<float> sine(int n, double freq_hz, double fs, double amplitude = 1.0) {
  std::vector<float> x(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    x[static_cast<size_t>(i)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * freq_hz * i / fs));
  return x;
}

// Runs `process(in, out)` over the signal block by block (block samples
// each; the tail is zero-padded) and returns the concatenated output.
template <typename Process>
std::vector<float> inBlocks(const std::vector<float>& signal, int block, Process process) {
  std::vector<float> out;
  std::vector<float> in(static_cast<size_t>(block)), y(static_cast<size_t>(block));
  for (size_t start = 0; start < signal.size(); start += static_cast<size_t>(block)) {
    for (size_t i = 0; i < in.size(); ++i) in[i] = start + i < signal.size() ? signal[start + i] : 0.0f;
    process(in.data(), y.data());
    out.insert(out.end(), y.begin(), y.end());
  }
  out.resize(signal.size());
  return out;
}

}  // namespace streams
