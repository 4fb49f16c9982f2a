// The WAVE input the test signals play, the road noise's channel pair and
// level, the fades that start and end a playback, and the play position and range.

#include <utility>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "WaveReading.h"
#include "base/clock.h"
#include "wav_input.h"

namespace {

// A fade takes 50000 frames (1.13 s at 44.1 kHz); a stream that stopped
// calling back is not waited for longer than this.
constexpr uint32_t kFadeWaitLimitMs = 2000;
constexpr uint32_t kFadePollMs = 10;
constexpr uint32_t kFadeMarginMs = 400;
constexpr float kFadeOutStart = 0.99998f;
constexpr float kFadeOutStep = -0.00002f;
constexpr float kFadeInStep = 0.00002f;

// Starts a fade-out and waits on the project clock until the callback has
// taken the gain to zero, at most kFadeWaitLimitMs, then the margin.
void fadeOut(std::atomic<Fade>& fade) {
  fade.store({kFadeOutStart, kFadeOutStep});
  for (uint32_t waited = 0; fade.load().gain > 0.0f && waited < kFadeWaitLimitMs; waited += kFadePollMs)
    base_sleep_ms(kFadePollMs);
  base_sleep_ms(kFadeMarginMs);
}

}  // namespace

bool CALDelegate::wavLoad(const juce::File& file) {
  // The callback reads the input until its stream has stopped.
  if (testSignalPlaying) {
    fadeOutPlayback();
    stopNoise(false);
  }
  CALProgramState& state = programState();
  const size_t bound = state.waveBounds.input;
  WaveRead read = wavereading::readPlayedWave(file, bound, state.live.measurement.sfreq_Hz);
  // Cancelled: what was loaded stays.
  if (read.result == WAV_READ_STOPPED) return false;
  state.wavInput = LoadedRecording{};
  state.wavRange = WavRange{0, 0};
  state.wavPlayPos = 0;
  if (!wavereading::tellWaveRead(file, read, bound)) return false;
  state.wavInput.samples = std::move(read.samples);
  state.wavInput.channels = read.format.channels;
  state.wavInput.frames = static_cast<int>(read.frames);
  state.wavRange = WavRange{0, state.wavInput.frames};
  return true;
}

void CALDelegate::setRoadNoiseChannel(int pair, float gainDb) {
  CALProgramState& state = programState();
  // While playing, the previous pair fades out from full level.
  const int previousPair = bufferPlaying ? state.roadMix.pair : 0;
  state.setRoadMix({pair, previousPair, 0.0f, bufferPlaying ? 1.0f : 0.0f, gainOfDb(gainDb)});
}

void CALDelegate::fadeOutPlayback() {
  if (!testSignalPlaying) return;
  CALProgramState& state = programState();
  fadeOut(state.playbackFade);
}

void CALDelegate::fadeInPlayback() {
  CALProgramState& state = programState();
  state.playbackFade.store({kFadeInStep, kFadeInStep});
}

void CALDelegate::fadeInRoadNoise() {
  CALProgramState& state = programState();
  state.roadFade.store({kFadeInStep, kFadeInStep});
}

void CALDelegate::fadeOutRoadNoise() {
  if (!bufferPlaying) return;
  CALProgramState& state = programState();
  fadeOut(state.roadFade);
}

void CALDelegate::getPlaybackTimes(float* length, float* position, float* loopStart, float* loopEnd,
                                   float* remaining) {
  const CALProgramState& state = programState();
  const WavTimes times = wavTimes(state.wavLoop(), state.wavPlayPos.load(), state.live.measurement.sfreq_Hz);
  if (length) *length = times.length;
  if (position) *position = times.position;
  if (loopStart) *loopStart = times.loopStart;
  if (loopEnd) *loopEnd = times.loopEnd;
  if (remaining) *remaining = times.remaining;
}

WavLoop CALDelegate::wavLoop() const { return programState().wavLoop(); }

int CALDelegate::wavPosition() const { return programState().wavPlayPos.load(); }

void CALDelegate::setPlaybackRange(float positionS, float startS, float endS) {
  CALProgramState& state = programState();
  const WavRangeChange change =
      wavRangeChange(state.wavLoop(), positionS, startS, endS, state.live.measurement.sfreq_Hz);
  if (state.wavInput.frames < 1) return;
  state.wavRange = WavRange{change.loop.loopStart, change.loop.loopEnd};
  if (change.positionSet) state.wavPlayPos = change.position;
}
