/*
 * Builds WAVE files, on disk or in memory, along with sample data for them, and records the
 * progress a reader reports. Both file builders take their header from waveHeader(), which refuses
 * sizes that do not fit the format's 32-bit field. ReadFollower's static functions get the object
 * back from a void pointer, and stop() decides by the number of fractions that progress() has
 * stored.
 */
#include "testsupport/wave_shapes.h"

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace testsupport {
namespace {

// Lowest byte first: le(258, 2) gives the bytes 2 and 1.
std::string le(uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>(v >> (8 * i));
  return s;
}

// The header up to the data chunk's size: RIFF, the format chunk, the
// empty chunks and the data chunk's head; empty when the RIFF size would not
// hold.
std::string waveHeader(const WaveLayout& layout, uint64_t dataBytes, size_t emptyChunks) {
  const int blockAlign = layout.channels * layout.bits / 8;
  std::string header = "WAVEfmt " + le(16, 4) + le(layout.floats ? 3 : 1, 2) + le(layout.channels, 2) +
                       le(layout.rate, 4) + le(uint64_t{layout.rate} * blockAlign, 4) + le(blockAlign, 2) +
                       le(layout.bits, 2);
  for (size_t i = 0; i < emptyChunks; ++i) header += "JUNK" + le(0, 4);
  header += "data" + le(dataBytes, 4);
  // Counts what follows the size field itself, with a pad byte after odd data: without empty
  // chunks the header is 36 bytes here, so 5 data bytes give 36 + 5 + 1 = 42.
  const uint64_t riffSize = header.size() + dataBytes + (dataBytes & 1);
  if (riffSize > 0xFFFFFFFFu) return {};
  return "RIFF" + le(riffSize, 4) + header;
}

}  // namespace

bool writeWaveFile(const std::string& path, const WaveLayout& layout, const std::string& data,
                   uint64_t dataBytes, size_t emptyChunks) {
  const std::string header = waveHeader(layout, dataBytes, emptyChunks);
  // Checked before opening, so a refused call leaves an existing file untouched.
  if (dataBytes < data.size() || header.empty()) return false;
  const std::string head = header + data;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool written = true;
  for (size_t done = 0; written && done < head.size();) {
    const ssize_t n = write(fd, head.data() + done, head.size() - done);
    written = n > 0;
    done += written ? static_cast<size_t>(n) : 0;
  }
  // dataBytes may exceed the data given: ftruncate extends the file with zeros, pad byte included,
  // without writing them.
  const auto size = static_cast<off_t>(header.size() + dataBytes + (dataBytes & 1));
  written = written && ftruncate(fd, size) == 0;
  // close() comes first so that the descriptor is released after a failed write too.
  return close(fd) == 0 && written;
}

std::string waveFileBytes(const WaveLayout& layout, const std::string& data) {
  std::string bytes = waveHeader(layout, data.size(), 0) + data;
  if (data.size() & 1) bytes += '\0';
  return bytes;
}

std::string pcm16Bytes(const int16_t* samples, size_t count) {
  std::string bytes;
  for (size_t i = 0; i < count; ++i) bytes += le(static_cast<uint16_t>(samples[i]), 2);
  return bytes;
}

std::string stereoRamp(size_t frames) {
  std::string bytes;
  bytes.reserve(frames * 4);
  for (size_t f = 0; f < frames; ++f) {
    // Frame 29999 holds 29999 and -29999, frame 30000 starts again at 0.
    const auto value = static_cast<int>(f % 30000);
    bytes += le(static_cast<uint16_t>(value), 2) + le(static_cast<uint16_t>(-value), 2);
  }
  return bytes;
}

int ReadFollower::stop(void* follower) {
  auto* f = static_cast<ReadFollower*>(follower);
  ++f->stopsAsked;
  // A negative stopAfter never stops; 3 stops once three fractions are stored.
  return f->stopAfter >= 0 && f->reported.size() >= static_cast<size_t>(f->stopAfter) ? 1 : 0;
}

void ReadFollower::progress(void* follower, double fraction) {
  static_cast<ReadFollower*>(follower)->reported.push_back(fraction);
}

bool ReadFollower::rose() const {
  for (size_t i = 1; i < reported.size(); ++i)
    if (!(reported[i] > reported[i - 1])) return false;
  // As the values rise strictly, checking the two ends bounds them all.
  return !reported.empty() && reported.front() >= 0.0 && reported.back() <= 1.0;
}

}  // namespace testsupport
