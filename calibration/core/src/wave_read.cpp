/*
 * Reads a WAV file into memory within a byte limit and words the outcome for the user. readWave
 * opens the file, lets the request refuse its format, works out how many frames fit and has
 * readWaveSamples fetch them; waveReadNotice then makes one notice of the WaveRead. A refused
 * format is told by formatProblem and not by result, so a caller has to look at both before using
 * the samples.
 */
#include "wave_read.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "base/regular_file.h"

namespace {

// Closes the file on every path.
struct OpenWave {
  WavFile* file;
  ~OpenWave() {
    // After a failed open the pointer is null and there is nothing to close.
    if (file) wav_close(file);
  }
};

// "1:14:33", "23:18": whole seconds.
std::string durationText(int64_t frames, float rate_Hz) {
  const auto seconds = static_cast<int64_t>(static_cast<double>(frames) / static_cast<double>(rate_Hz));
  char text[48];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
  else
    std::snprintf(text, sizeof text, "%lld:%02lld", static_cast<long long>(seconds / 60),
                  static_cast<long long>(seconds % 60));
  return text;
}

}  // namespace

// Gives either all the frames asked for or none. Zero frames or channels count as a successful
// read without samples.
WavReadResult readWaveSamples(WavFile* file, int32_t channels, int64_t frames, std::vector<float>& samples,
                              const WavReadHooks* hooks, int* error) {
  samples.clear();
  *error = 0;
  if (frames < 1 || channels < 1) return WAV_READ_OK;
  // Asked before the allocation, so a stop that is already requested does not cost the memory for
  // the samples.
  if (hooks && hooks->stop && hooks->stop(hooks->context) != 0) return WAV_READ_STOPPED;
  try {
    // resize throws length_error for a size beyond what a vector can hold and bad_alloc when
    // memory runs out; both mean the same to the caller.
    samples.resize(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  } catch (const std::bad_alloc&) {
    return WAV_READ_NO_MEMORY;
  } catch (const std::length_error&) {
    return WAV_READ_NO_MEMORY;
  }
  const int64_t read = wav_read_frames(file, samples.data(), frames, hooks, error);
  if (read == frames) return WAV_READ_OK;
  samples = {};
  // A requested stop can also be the cause of a short read, so it is ruled out before the file is
  // called unreadable.
  if (hooks && hooks->stop && hooks->stop(hooks->context) != 0) return WAV_READ_STOPPED;
  // A file that ends early may leave no error code; EIO makes sure that this result comes with
  // one.
  if (*error == 0) *error = EIO;
  return WAV_READ_UNREADABLE;
}

WaveRead readWave(const std::string& path, const WaveRequest& request, const WavReadHooks* hooks) {
  WaveRead read;
  const OpenWave open{wav_open_read(path.c_str(), &read.format, hooks, &read.result, &read.error)};
  if (!open.file) return read;
  if (request.formatRefusal) {
    read.formatProblem = request.formatRefusal(read.format);
    if (!read.formatProblem.empty()) return read;
  }
  const int64_t fit = wav_frames_within(&read.format, request.maxBytes);
  // A file beyond the limit is refused unless the request allows a cut; then the first fit frames
  // are read and format.frames still tells the full length.
  if (fit < read.format.frames && !request.cutToFit) {
    read.result = WAV_READ_TOO_LARGE;
    return read;
  }
  read.result = readWaveSamples(open.file, read.format.channels, fit, read.samples, hooks, &read.error);
  // Set only on success, so frames never counts samples that were discarded.
  if (read.result == WAV_READ_OK) read.frames = fit;
  return read;
}

std::string waveRefusalText(const std::string& path, WavReadResult result, int error, size_t maxBytes) {
  char words[160];
  wav_read_refusal_text(result, error, maxBytes, words, sizeof words);
  return words[0] == '\0' ? std::string() : path + " " + words;
}

// Lengths are given as durations, but below 1 Hz as frame counts, which avoids dividing by a rate
// of zero.
std::string waveCutText(const std::string& path, const WaveRead& read, size_t maxBytes) {
  char bound[32];
  base_byte_count_text(maxBytes, bound, sizeof bound);
  const float rate = read.format.fs;
  const bool timed = rate >= 1.0f;
  const std::string length = timed ? "lasts " + durationText(read.format.frames, rate) + ", longer"
                                   : "holds " + std::to_string(read.format.frames) + " frames, more";
  const std::string kept = timed ? durationText(read.frames, rate) : std::to_string(read.frames) + " frames";
  return path + " " + length + " than " + bound + " of memory holds: only its first " + kept +
         " were loaded.";
}

// The first match decides: a failed read, then a refused format, then a cut. A complete read gives
// the default notice.
WaveReadNotice waveReadNotice(const std::string& path, const WaveRead& read, size_t maxBytes) {
  if (read.result != WAV_READ_OK)
    return {WaveReadNotice::refused, waveRefusalText(path, read.result, read.error, maxBytes) + "."};
  if (!read.formatProblem.empty()) return {WaveReadNotice::formatRefused, read.formatProblem};
  if (read.cut()) return {WaveReadNotice::cut, waveCutText(path, read, maxBytes)};
  return {};
}
