#pragma once
// An upmix engine of a test's own, stereo in and out at 48 kHz, and what an
// engine makes of a fixed noise input, to compare engines by their output.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "m2n.h"

// With the engine's default parameters when params is null.
inline M2nHandle* openStereoEngine(const M2nParams* params = nullptr) {
  M2nOpenConfig config;
  M2nParams defaults;
  m2n_default_params(&config, &defaults);
  config.input_format = config.output_format = M2N_LAYOUT_2_0;
  config.sample_rate = 48000.0f;
  M2nHandle* engine = nullptr;
  EXPECT_EQ(m2n_open(&engine, &config, params ? params : &defaults), M2N_OK);
  return engine;
}

// The engine's output for a fixed noise input, frame after frame.
inline std::vector<float> renderStereoNoise(M2nHandle* engine, int frames) {
  constexpr int frame = 512;
  std::mt19937 random(7);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  std::vector<float> in[2], out[2], all;
  for (int c = 0; c < 2; ++c) {
    in[c].resize(frame);
    out[c].resize(frame);
  }
  for (int f = 0; f < frames; ++f) {
    for (auto& channel : in)
      for (float& x : channel) x = noise(random);
    const float* inputs[2] = {in[0].data(), in[1].data()};
    float* outputs[2] = {out[0].data(), out[1].data()};
    m2n_process(engine, inputs, outputs);
    for (auto& channel : out) all.insert(all.end(), channel.begin(), channel.end());
  }
  return all;
}

// Checks that the engine plays what one given `expected` plays, and not what
// one given `other` plays (the defaults when null); both are opened with the
// defaults and then given their record, as a running engine is.
inline void expectPlaysAsGiven(M2nHandle* engine, const M2nParams& expected, const M2nParams* other = nullptr,
                               int frames = 40) {
  M2nHandle* reference = openStereoEngine();
  m2n_set_params(reference, &expected);
  M2nHandle* otherEngine = openStereoEngine();
  if (other) m2n_set_params(otherEngine, other);
  const std::vector<float> played = renderStereoNoise(engine, frames);
  EXPECT_EQ(played, renderStereoNoise(reference, frames));
  EXPECT_NE(played, renderStereoNoise(otherEngine, frames));
  m2n_close(reference);
  m2n_close(otherEngine);
}
