// The WAVE reader on any bytes: a file it opens ("read") describes samples
// that are in the file, and reading them in pieces fills every value, each
// within -1..1 for integer samples.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "wav.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzz::writeScratchFile("audio.wav", std::string_view(reinterpret_cast<const char*>(data), size));
  WavFormat format{};
  WavFile* wav = wav_open(path.c_str(), 0, &format);
  if (!wav) return fuzz::refused();
  fuzz::check(format.channels >= 1 && format.code >= WAV_PCM_8 && format.code <= WAV_FLOAT_32,
              "an opened file has channels and a known sample format");
  const int64_t frameBytes = int64_t{format.channels} * (format.bits / 8);
  fuzz::check(format.frames >= 0 && format.frames * frameBytes <= static_cast<int64_t>(size),
              "the frames are in the file");

  // Read in three pieces, so that reads go on from where the last one ended.
  std::vector<float> samples(static_cast<size_t>(format.frames * format.channels), NAN);
  const int64_t piece = format.frames / 3 + 1;
  for (int64_t frame = 0; frame < format.frames; frame += piece)
    wav_read_float(wav, samples.data() + frame * format.channels, std::min(piece, format.frames - frame));
  wav_close(wav);
  if (format.code != WAV_FLOAT_32)
    for (const float sample : samples)
      fuzz::check(sample >= -1.0f && sample <= 1.0f, "every sample is read, within -1..1");
  return fuzz::taken("read");
}
