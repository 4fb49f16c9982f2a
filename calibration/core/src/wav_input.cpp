#include "wav_input.h"

#include <algorithm>
#include <cmath>

WavInputSize wavInputSize(int64_t fileFrames, int32_t channels, int64_t frameCap, size_t maxSamples) {
  WavInputSize size;
  if (channels < 1 || channels > kWavInputMaxChannels || fileFrames < 1 || frameCap < 1) return size;
  const int64_t frames = std::min({fileFrames, frameCap, int64_t{INT32_MAX}});
  const auto frameCount = static_cast<size_t>(frames);
  if (frameCount > maxSamples / static_cast<size_t>(channels)) return size;
  size.ok = true;
  size.frames = static_cast<int32_t>(frames);
  size.samples = frameCount * static_cast<size_t>(channels);
  return size;
}

int32_t nextWavPosition(int32_t p, const WavLoop& loop) {
  ++p;
  if (p >= loop.frames) p = 0;
  if (p >= loop.loopEnd) p = loop.loopStart;
  return std::max(p, loop.loopStart);
}

namespace {

// Rounded half away from zero, within 0..frames.
int32_t framesOf(float seconds, float sampleRate_Hz, int32_t frames) {
  const double value = std::round(static_cast<double>(seconds) * static_cast<double>(sampleRate_Hz));
  if (!(value > 0.0)) return 0;
  return static_cast<int32_t>(std::min(value, static_cast<double>(frames)));
}

}  // namespace

WavRangeChange wavRangeChange(const WavLoop& previous, float positionS, float startS, float endS,
                              float sampleRate_Hz) {
  WavRangeChange change{previous};
  const int32_t frames = previous.frames;
  if (frames < 1) return change;
  int32_t start = framesOf(startS, sampleRate_Hz, frames);
  int32_t end = framesOf(endS, sampleRate_Hz, frames);
  if (start >= frames) start = frames - 1;
  if (end <= start) end = start + 1;
  change.loop = {frames, start, end};
  if (start == previous.loopStart && end == previous.loopEnd) {
    change.positionSet = true;
    change.position = std::clamp(framesOf(positionS, sampleRate_Hz, INT32_MAX), start, end - 1);
  }
  return change;
}

WavTimes wavTimes(const WavLoop& loop, int32_t position, float sampleRate_Hz) {
  if (loop.frames < 1) return {10.0f, 0.0f, 0.0f, 10.0f, 10.0f};
  const float fs = sampleRate_Hz;
  const auto seconds = [fs](int32_t frames) { return static_cast<float>(frames) / fs; };
  return {seconds(loop.frames), seconds(position), seconds(loop.loopStart), seconds(loop.loopEnd),
          seconds(loop.loopEnd) - seconds(position)};
}

int32_t renderBlockCount(const WavLoop& loop, int32_t blockFrames) {
  if (blockFrames < 1 || loop.loopEnd <= loop.loopStart) return 0;
  const int64_t range = int64_t{loop.loopEnd} - loop.loopStart;
  return static_cast<int32_t>((range + blockFrames - 1) / blockFrames);
}
