#pragma once
// WAVE files for tests: written with the audio library as 32-bit float.

#include <string>
#include <vector>

#include "wav.h"

// Writes interleaved samples of `channels` channels at fs; false on failure.
inline bool writeFloatWave(const std::string& path, int channels, float fs,
                           const std::vector<float>& samples) {
  WavFormat format{};
  format.channels = channels;
  format.fs = fs;
  format.code = WAV_FLOAT_32;
  format.bits = 32;
  WavFile* file = wav_open(path.c_str(), 1, &format);
  if (!file) return false;
  const int64_t frames = static_cast<int64_t>(samples.size()) / channels;
  const bool written = wav_write_float(file, samples.data(), frames) == frames;
  return wav_close(file) == 0 && written;
}

// The interleaved samples of a file; empty when it cannot be read.
inline std::vector<float> readFloatWave(const std::string& path, WavFormat* format = nullptr) {
  WavFormat f{};
  WavFile* file = wav_open(path.c_str(), 0, &f);
  if (!file) return {};
  std::vector<float> samples(static_cast<size_t>(f.frames) * static_cast<size_t>(f.channels));
  wav_read_float(file, samples.data(), f.frames);
  wav_close(file);
  if (format) *format = f;
  return samples;
}
