/*
 * Decides whether a WAV file can be played in a project and does the frame arithmetic for looping
 * over a part of it. Positions are frame indices, and a loop runs from loopStart up to but not
 * including loopEnd. Edited times in seconds become such a loop, playback steps through it frame
 * by frame, and the same loop is turned back into seconds for display.
 */
#include "wav_input.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// An empty text means playable. Rate, channels and length are tested in that order and only the
// first problem is told.
std::string playableWavRefusal(const WavFormat& format, float projectRate_Hz, const std::string& path) {
  char text[96];
  if (format.fs != projectRate_Hz) {
    std::snprintf(text, sizeof text, "file needs to have %.0f Hz sampling frequency\n",
                  static_cast<double>(projectRate_Hz));
    return text;
  }
  if (format.channels < 1 || format.channels > kWavInputMaxChannels) {
    std::snprintf(text, sizeof text, " has %d channels; at most %d can be played.", format.channels,
                  kWavInputMaxChannels);
    return path + text;
  }
  if (format.frames < 1) return path + " holds no samples.";
  return {};
}

WaveRequest playedWaveRequest(const std::string& path, size_t maxBytes, float projectRate_Hz) {
  WaveRequest request;
  request.maxBytes = maxBytes;
  request.cutToFit = true;
  // Path and rate are captured by value because the request outlives this call.
  request.formatRefusal = [path, projectRate_Hz](const WavFormat& format) {
    return playableWavRefusal(format, projectRate_Hz, path);
  };
  return request;
}

// With 100 frames and a loop from 20 to 50, position 49 goes to 20, and so does 5, which lies
// before the loop.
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
  // Written as a negated comparison so that NaN gives 0 too. Taking the minimum before the cast
  // keeps a huge time from overflowing int32_t.
  if (!(value > 0.0)) return 0;
  return static_cast<int32_t>(std::min(value, static_cast<double>(frames)));
}

}  // namespace

// The loop keeps at least one frame: of 100 frames, a start at 100 becomes 99 and the end 100. The
// position is taken over only if the range comes out the same as before; an empty file changes
// nothing.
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
  // Without frames, a fixed 10 second range with the position at 0 is returned.
  if (loop.frames < 1) return {10.0f, 0.0f, 0.0f, 10.0f, 10.0f};
  const float fs = sampleRate_Hz;
  const auto seconds = [fs](int32_t frames) { return static_cast<float>(frames) / fs; };
  return {seconds(loop.frames), seconds(position), seconds(loop.loopStart), seconds(loop.loopEnd),
          seconds(loop.loopEnd) - seconds(position)};
}

// Rounds up so that a partial last block counts: 1000 frames in blocks of 512 make 2. The sum is
// done in 64 bits so that it cannot overflow.
int32_t renderBlockCount(const WavLoop& loop, int32_t blockFrames) {
  if (blockFrames < 1 || loop.loopEnd <= loop.loopStart) return 0;
  const int64_t range = int64_t{loop.loopEnd} - loop.loopStart;
  return static_cast<int32_t>((range + blockFrames - 1) / blockFrames);
}
