#pragma once
// A WAVE file from outside read whole into memory within a bound of the
// memory its samples take as floats, one bound per use: the WAVE reader
// opens the file and walks its chunks (wav_open_read), the use may refuse
// its format, a file longer than the bound holds is cut to what it holds or
// refused as too large, as the use asks, and only then is the memory taken
// and the samples read in pieces. A long read tells its progress and ends
// when asked (WavReadHooks); a failed allocation refuses the file. The
// words for a refusal and a cut are here too.

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "wav.h"

struct WaveRequest {
  size_t maxBytes = 0;    // the most the samples may take once read
  bool cutToFit = false;  // a longer file is cut to what maxBytes holds; else refused as too large
  // The use's refusal of a format in its own words, asked once the file is
  // open and before any memory is taken; empty takes the format.
  std::function<std::string(const WavFormat&)> formatRefusal;
};

struct WaveRead {
  WavReadResult result = WAV_READ_OK;  // why the file was refused, or stopped
  int error = 0;                       // the errno of an unreadable file
  std::string formatProblem;           // the use refused the format: nothing was read
  WavFormat format{};                  // the file's, once opened
  int64_t frames = 0;                  // frames read: the file's, or fewer when cut
  std::vector<float> samples;          // frames x channels, interleaved

  bool taken() const { return result == WAV_READ_OK && formatProblem.empty(); }
  bool cut() const { return taken() && frames < format.frames; }
};

// Reads the file at path as the request asks, following hooks (may be null).
WaveRead readWave(const std::string& path, const WaveRequest& request, const WavReadHooks* hooks);

// Reads frames frames (of `channels` channels) of an open file into samples,
// which it sizes itself: WAV_READ_OK; WAV_READ_NO_MEMORY when they cannot be
// held; WAV_READ_STOPPED; WAV_READ_UNREADABLE (errno in *error, else EIO)
// when fewer frames came. samples is empty unless all were read.
WavReadResult readWaveSamples(WavFile* file, int32_t channels, int64_t frames, std::vector<float>& samples,
                              const WavReadHooks* hooks, int* error);

// Why the file at path was refused, as a sentence without its full stop:
// "<path> is not a regular file", "<path> is too large (over 2048 MB once
// read)" (maxBytes); empty for a file taken or stopped.
std::string waveRefusalText(const std::string& path, WavReadResult result, int error, size_t maxBytes);

// What the user is told of a read that was not stopped: nothing of a file
// read whole; why it was refused (waveRefusalText, with its full stop); the
// use's refusal of its format, in the use's words; or what a cut kept
// (waveCutText). maxBytes is the request's.
struct WaveReadNotice {
  enum Kind { none, refused, formatRefused, cut } kind = none;
  std::string text;
};
WaveReadNotice waveReadNotice(const std::string& path, const WaveRead& read, size_t maxBytes);

// What a cut kept, as a sentence: "<path> lasts 1:14:33, longer than 1024 MB
// of memory holds: only its first 23:18 were loaded." (whole seconds; hours
// only when there are any; frames for a file without a sample rate).
std::string waveCutText(const std::string& path, const WaveRead& read, size_t maxBytes);
