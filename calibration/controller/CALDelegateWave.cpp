// The WAVE input the test signals play, the road noise's channel pair and
// level, the fades that start and end a playback, and the play position and range.

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <new>
#include <stdexcept>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "base/clock.h"
#include "test_signal_block.h"
#include "ui/services.h"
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
constexpr double kIndeterminate = -1.0;

void showLoadError(const juce::String& title, const juce::String& message = {}) {
  ui::showMessage(ui::Icon::info, title, message);
}

// Starts a fade-out and waits on the project clock until the callback has
// taken the gain to zero, at most kFadeWaitLimitMs, then the margin.
void fadeOut(std::atomic<Fade>& fade) {
  fade.store({kFadeOutStart, kFadeOutStep});
  for (uint32_t waited = 0; fade.load().gain > 0.0f && waited < kFadeWaitLimitMs; waited += kFadePollMs)
    base_sleep_ms(kFadePollMs);
  base_sleep_ms(kFadeMarginMs);
}

// Reads `frames` frames of an open file into samples behind the modal
// progress window.
class WaveReadTask final : public ui::ProgressTask {
 public:
  WaveReadTask(WavFile* file, float* samples, int64_t frames)
      : ui::ProgressTask("Reading Wav File...", true, false, 10000),
        file_(file),
        samples_(samples),
        frames_(frames) {}
  void run() override {
    setProgress(kIndeterminate);
    wav_read_float(file_, samples_, frames_);
  }

 private:
  WavFile* file_;
  float* samples_;
  int64_t frames_;
};

}  // namespace

bool CALDelegate::wavLoad(const juce::File& file) {
  // The callback reads the input until its stream has stopped.
  if (testSignalPlaying) {
    fadeOutPlayback();
    stopNoise(false);
  }
  CALProgramState& state = programState();
  state.wavInput = LoadedRecording{};
  state.wavRange = WavRange{0, 0};
  state.wavPlayPos = 0;

  WavFormat format{};
  WavFile* wave = wav_open(file.getFullPathName().toRawUTF8(), 0, &format);
  if (!wave) {
    showLoadError("Error while loading the file.");
    return false;
  }
  const float fs = state.live.measurement.sfreq_Hz;
  if (format.fs != fs) {
    showLoadError(
        "Error while loading the file:",
        juce::String::formatted("file needs to have %.0f Hz sampling frequency\n", static_cast<double>(fs)));
    wav_close(wave);
    return false;
  }
  const WavInputSize size = wavInputSize(format.frames, format.channels);
  bool allocated = size.ok;
  if (allocated) {
    try {
      state.wavInput.samples.assign(size.samples, 0.0f);
    } catch (const std::bad_alloc&) {
      allocated = false;
    } catch (const std::length_error&) {
      allocated = false;
    }
  }
  if (!allocated) {
    wav_close(wave);
    showLoadError("Error while loading the file.");
    return false;
  }

  WaveReadTask task(wave, state.wavInput.samples.data(), size.frames);
  task.runThread(juce::Thread::Priority::normal);
  wav_close(wave);
  state.wavInput.channels = format.channels;
  state.wavInput.frames = size.frames;
  state.wavRange = WavRange{0, size.frames};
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
