#pragma once
// Test signals shared by the tests of several folders.

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

// Gaussian noise of the given deviation from a seeded generator.
inline std::vector<float> gaussianNoise(std::uint32_t seed, std::size_t length, float deviation) {
  std::mt19937 generator(seed);
  std::normal_distribution<float> normal(0.0f, deviation);
  std::vector<float> x(length);
  for (float& v : x) v = normal(generator);
  return x;
}

}  // namespace testsupport
