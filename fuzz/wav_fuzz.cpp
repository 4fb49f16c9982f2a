// The WAVE reader on any bytes, as files from outside are read: a file it
// refuses says why in UTF-8 words; the progress it tells rises within 0..1;
// a file it opens ("read") describes samples that are in the file, the
// frames a bound of memory holds are within it, and reading them in pieces
// fills every value, each within -1..1 for integer samples.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "wav.h"

namespace {

struct Progress {
  double last = -1.0;
  static void told(void* self, double fraction) {
    auto* progress = static_cast<Progress*>(self);
    fuzz::check(fraction > progress->last && fraction >= 0.0 && fraction <= 1.0,
                "the progress told rises within 0..1");
    progress->last = fraction;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path =
      fuzz::writeScratchFile("audio.wav", std::string_view(reinterpret_cast<const char*>(data), size));
  Progress walk;
  const WavReadHooks walkHooks{nullptr, &Progress::told, &walk};
  WavFormat format{};
  WavReadResult result = WAV_READ_OK;
  int error = 0;
  WavFile* wav = wav_open_read(path.c_str(), &format, &walkHooks, &result, &error);
  if (!wav) {
    char words[128];
    wav_read_refusal_text(result, error, size, words, sizeof words);
    fuzz::check(words[0] != '\0', "a refusal says why");
    fuzz::checkUtf8(words, "the words of a refusal are UTF-8");
    return fuzz::refused();
  }
  fuzz::check(result == WAV_READ_OK, "an opened file is read");
  fuzz::check(format.channels >= 1 && format.code >= WAV_PCM_8 && format.code <= WAV_FLOAT_32,
              "an opened file has channels and a known sample format");
  const int64_t frameBytes = int64_t{format.channels} * (format.bits / 8);
  fuzz::check(format.frames >= 0 && format.frames * frameBytes <= static_cast<int64_t>(size),
              "the frames are in the file");
  // A bound of the file's size in memory: as many whole frames as it holds.
  const int64_t within = wav_frames_within(&format, size);
  const int64_t floatFrameBytes = int64_t{format.channels} * static_cast<int64_t>(sizeof(float));
  fuzz::check(within >= 0 && within <= format.frames &&
                  within * floatFrameBytes <= static_cast<int64_t>(size) &&
                  (within == format.frames || (within + 1) * floatFrameBytes > static_cast<int64_t>(size)),
              "the frames within a bound are as many as it holds");

  // Read in three pieces, so that reads go on from where the last one ended.
  std::vector<float> samples(static_cast<size_t>(format.frames * format.channels), NAN);
  const int64_t piece = format.frames / 3 + 1;
  Progress reading;
  const WavReadHooks readHooks{nullptr, &Progress::told, &reading};
  for (int64_t frame = 0; frame < format.frames; frame += piece) {
    const int64_t wanted = std::min(piece, format.frames - frame);
    fuzz::check(
        wav_read_frames(wav, samples.data() + frame * format.channels, wanted, &readHooks, &error) == wanted,
        "every frame of the file is read");
    reading = Progress{};
  }
  wav_close(wav);
  if (format.code != WAV_FLOAT_32)
    for (const float sample : samples)
      fuzz::check(sample >= -1.0f && sample <= 1.0f, "every sample is read, within -1..1");
  return fuzz::taken("read");
}
