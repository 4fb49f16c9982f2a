// Loading the in-car page's road-noise file: a multichannel WAVE file of
// stereo pairs, one per driving speed, read behind a progress window into
// the signal the buffer-playback callback plays. Its callers stop that
// playback first.

#include <utility>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "WaveReading.h"

int CALDelegate::wavRoadLoad(const juce::File& file) {
  CALProgramState& state = programState();
  const size_t bound = state.waveBounds.roadNoise;
  WaveRead read = wavereading::readPlayedWave(file, bound, state.live.measurement.sfreq_Hz);
  // Cancelled: the road noise loaded before stays.
  if (read.result == WAV_READ_STOPPED) return state.roadNoise.channels;
  state.roadNoise = LoadedRecording{};
  state.roadNoisePos = 0;
  if (!wavereading::tellWaveRead(file, read, bound)) return 0;
  state.roadNoise.samples = std::move(read.samples);
  state.roadNoise.channels = read.format.channels;
  state.roadNoise.frames = static_cast<int>(read.frames);
  return state.roadNoise.channels;
}
