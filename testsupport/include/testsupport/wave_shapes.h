#pragma once
// WAVE files of the shapes that once held up a reader, asked it for
// gigabytes or were cut in silence, written byte by byte apart from the
// program's own WAVE writer: a header that claims gigabytes of samples in a
// sparse file (a hole, no room on the disk), and many empty chunks before
// the samples. And a follower for the hooks of a long read (WavReadHooks).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

struct WaveLayout {
  int channels = 1;
  int bits = 16;        // 8, 16, 24 or 32
  bool floats = false;  // 32-bit IEEE float, else integer PCM
  uint32_t rate = 48000;
};

// A plain format chunk, `emptyChunks` chunks of no bytes, and a data chunk
// of dataBytes (at least data.size(), at most 0xFFFFFFFF less the header):
// the bytes of data, then a hole up to dataBytes. False on failure.
bool writeWaveFile(const std::string& path, const WaveLayout& layout, const std::string& data,
                   uint64_t dataBytes, size_t emptyChunks = 0);

// The same file whole in memory: a plain format chunk and a data chunk of
// exactly these bytes.
std::string waveFileBytes(const WaveLayout& layout, const std::string& data);

// The bytes of 16-bit samples, little-endian.
std::string pcm16Bytes(const int16_t* samples, size_t count);

// The bytes of `frames` stereo 16-bit frames of a ramp: frame f holds
// f mod 30000 and its negative.
std::string stereoRamp(size_t frames);

// Follows a long read through its hooks ({&ReadFollower::stop,
// &ReadFollower::progress, &follower}): keeps each fraction reported,
// counts the times the read asked whether to stop, and asks it to stop once
// stopAfter reports came (never when negative).
struct ReadFollower {
  int stopAfter = -1;
  std::vector<double> reported;
  size_t stopsAsked = 0;

  static int stop(void* follower);
  static void progress(void* follower, double fraction);
  // The fractions rose within 0..1, and there was one at least.
  bool rose() const;
};

}  // namespace testsupport
