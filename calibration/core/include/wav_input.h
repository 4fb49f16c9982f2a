#pragma once
// Arithmetic of the WAVE input the test-signal callback plays: how much of
// a file is loaded, how the play position moves through the loop range, and
// the play position and range in seconds.

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "wav.h"
#include "wave_read.h"

// The most memory a loaded file's samples take (floats), 1024 MB: the
// Testing tab plays one or two channels, and 20 minutes of stereo at 96 kHz,
// the project's highest rate, take 880 MB. A longer file is cut.
constexpr size_t kWavInputMaxBytes = size_t{1} << 30;
// Channels a loaded file may have.
constexpr int32_t kWavInputMaxChannels = 64;
static_assert(kWavInputMaxBytes / sizeof(float) <= INT32_MAX, "the frames loaded fit the loop's int32_t");

// Why the file at path cannot be played at the project's rate, in the
// words of its alert, or empty: another sample rate ("file needs to have
// 48000 Hz sampling frequency\n"), a channel count outside
// 1..kWavInputMaxChannels, or no samples. The WAVE input and the road noise
// load alike.
std::string playableWavRefusal(const WavFormat& format, float projectRate_Hz, const std::string& path);

// The read of a file the program plays (the WAVE input, the road noise):
// its format refused as playableWavRefusal refuses it, cut to what maxBytes
// holds.
WaveRequest playedWaveRequest(const std::string& path, size_t maxBytes, float projectRate_Hz);

// The loop range [loopStart, loopEnd) within `frames` frames.
struct WavLoop {
  int32_t frames;
  int32_t loopStart;
  int32_t loopEnd;
};

// The loop range alone, changed as one value while the input plays, so that
// a block never takes the start of one range with the end of another.
struct WavRange {
  int32_t loopStart;
  int32_t loopEnd;
};

// The play position after frame p: p + 1, wrapping to 0 at the end of the
// input, to the loop start at the loop end, never below the loop start.
int32_t nextWavPosition(int32_t p, const WavLoop& loop);

// The range and position setPlaybackRange makes of seconds at sampleRate:
// start and end rounded half away from zero into 0 <= start < end <=
// frames (an end not above the start becomes start + 1, the start moving
// down when it sits at the last frame). The position, rounded and kept in
// [start, end - 1], is set only when the range equals the previous one
// (positionSet). With no frames nothing is set.
struct WavRangeChange {
  WavLoop loop;
  bool positionSet = false;
  int32_t position = 0;
};
WavRangeChange wavRangeChange(const WavLoop& previous, float positionS, float startS, float endS,
                              float sampleRate_Hz);

// Length, position, loop start, loop end and remaining time in seconds;
// (10, 0, 0, 10, 10) with nothing loaded.
struct WavTimes {
  float length, position, loopStart, loopEnd, remaining;
};
WavTimes wavTimes(const WavLoop& loop, int32_t position, float sampleRate_Hz);

// Blocks of blockFrames the offline rendering of [loopStart, loopEnd) writes:
// through the loop end, the last block whole.
int32_t renderBlockCount(const WavLoop& loop, int32_t blockFrames);
