// The test sweep, the excitation filters and the box's bypass for measuring.

#include <algorithm>
#include <atomic>
#include <vector>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "MeasurementSupport.h"
#include "base/clock.h"
#include "cal_setup.h"
#include "excitation_filter.h"
#include "measurement_steps.h"
#include "ui/services.h"
#include "voq.h"

namespace {

// Returned by testSweep whenever there is no usable peak: a refused check, a failed set-up or
// start, a cancelled sweep or a callback error.
constexpr float noLevelDbfs = 100.0f;
constexpr uint64_t kPollUs = 1000;  // at the latest; every audio block wakes the task

// Shared with the test-sweep callback, read after the stream has stopped.
std::atomic<int> testSweepMic{-1};       // recorded input whose peak counts; -1 all
std::atomic<float> testSweepPeak{0.0f};  // linear

// Both operands are widened to one unsigned 64-bit type, so the counter and the frame count
// compare without a signed mismatch.
bool inPreroll(const PlayrecState& s) {
  return static_cast<uint64_t>(s.preroll_count.load(std::memory_order_relaxed)) <
         static_cast<uint64_t>(s.preroll_frames);
}

// Why the sound card cannot take the sweep, or an empty text.
juce::String soundCardProblem(const MeasurementSettings& m) {
  const PaDeviceInfo* input = playrec_device_info(m.input_device_index);
  if (!input) return "Audio input device error - Please choose another one.";
  // The offset counts towards the need: two inputs recorded from offset 2 take a card with at
  // least four inputs.
  if (input->maxInputChannels < m.input_offset + inputsPerStep(m))
    return "Soundcard does not support the required inputs.";
  const PaDeviceInfo* output = playrec_device_info(m.output_device_index);
  if (!output) return "Audio output device error - Please choose another one.";
  if (output->maxOutputChannels < 1) return "Soundcard does not support the required outputs.";
  return {};
}

}  // namespace

// Plays one loudspeaker's filtered sweep and returns the peak recorded at the given input in dBFS.
// The callback gathers the peak on the audio thread while a progress task waits for the stream to
// finish.
float CALDelegate::testSweep(int mic) {
  CALProgramState& state = programState();
  // Reset before the stream starts: the callback only ever raises the peak, so a louder earlier
  // sweep would otherwise win.
  testSweepPeak = 0.0f;
  testSweepMic = mic < 0 ? -1 : mic;

  stopNoise(false);
  const int32_t segment = cal_main_state()->segment_len;
  rescanSoundDevices(testSignalPlaying || bufferPlaying, workingState);
  controllersupport::refreshMeasurementPage(*this);

  const MeasurementSettings& m = state.live.measurement;
  if (const char* problem = microphoneCountError(m)) {
    controllersupport::showError(problem);
    return noLevelDbfs;
  }
  if (!state.connected()) {
    controllersupport::showOfflineAlert();
    return noLevelDbfs;
  }

  // The sweep without its trailing pad, through the loudspeaker's filter.
  const int32_t pad = calInitParamsFor(m, state.live.main, state.live.dsp, nullptr, 0).pad_len;
  // A segment of 48000 samples with a pad of 8000 leaves 40000 to play. A pad longer than the
  // segment gives 0, and the upper bound keeps the copy below inside the stored excitation.
  const int64_t frames = std::clamp<int64_t>(segment - pad, 0, static_cast<int64_t>(state.excitation.size()));
  // Filtered in a copy, because newMeasurement starts from the same unfiltered state.excitation
  // and applies each loudspeaker's filter itself.
  std::vector<float> excitation(state.excitation.begin(), state.excitation.begin() + frames);
  // Held in range because it indexes the channel map further down as well as choosing the filter.
  const int speaker = juce::jlimit(0, PROJECT_MAX_SPEAKERS - 1, static_cast<int>(m.spk_test_sweep));
  controllersupport::filterExcitation(speaker, excitation.data(), frames);

  if (const juce::String problem = soundCardProblem(m); problem.isNotEmpty()) {
    controllersupport::showError(problem);
    return noLevelDbfs;
  }

  float result = noLevelDbfs;
  PlayrecState& stream = *playrec_main_state();
  if (playrec_setup_playback_from_buffer(&stream, excitation.data(), frames, 1, m.sfreq_Hz, m.gain_out_dB) !=
      0) {
    controllersupport::showError("playrec_setup_playback_from_buffer()");
  } else if (playrec_setup_recording(-1, inputsPerStep(m), m.input_offset, 0, m.sfreq_Hz) != 0) {
    controllersupport::showError("playrec_setup_recording()");
  } else {
    // newMeasurement uses the same stream state and sets playrec_callback again before its own
    // run.
    stream.callback = testSweepCallback;
    stream.input_device = m.input_device_index;
    stream.output_device = m.output_device_index;
    controllersupport::prepareDevice(*this, m.chmap_spk[speaker]);

    // The task starts the stream once it takes part in the passing of time
    // and then looks at it after every audio block.
    struct MyTask final : ui::ProgressTask {
      MyTask(PlayrecState& s, int32_t preroll)
          : ProgressTask("Test Sweep...", true, true), stream(s), prerollFrames(preroll) {}
      void run() override {
        const base::ClockParticipant takingPart;
        startError = playrec_start(&stream, 0, prerollFrames);
        if (startError != 0) return;
        for (;;) {
          // Read before the wait, so a block that lands in between already makes the condition
          // true instead of being missed until the timeout.
          const int64_t played = stream.play_pos.load(), preroll = stream.preroll_count.load();
          base::clockWaitFor(kPollUs, [&] {
            return stream.play_pos.load() != played || stream.preroll_count.load() != preroll ||
                   stream.done.load();
          });
          if (stream.done.load()) return;
          // Cancelling only leaves the loop; the stream runs on until playrec_stop is called after
          // the task has ended.
          if (threadShouldExit()) return;
          setProgress(measuringProgress(stream));
        }
      }
      PlayrecState& stream;
      const int32_t prerollFrames;
      // Written by run() and read only once runThread has returned.
      int32_t startError = 0;
    };
    bool completed;
    int32_t startError;
    {
      // The lead-in is given in seconds and passed in frames: 0.5 s at 48000 Hz is 24000, with any
      // fraction of a frame dropped.
      MyTask task(stream, static_cast<int32_t>(m.wait_test_sweep * m.sfreq_Hz));
      completed = task.runThread(juce::Thread::Priority::normal);
      startError = task.startError;
    }
    playrec_stop(&stream);  // also closes a stream that opened before a failed start
    // A cancelled sweep or a callback error shows no message here; result simply keeps
    // noLevelDbfs.
    if (startError != 0)
      controllersupport::showStartFailure(stream, startError);
    else if (completed && stream.callback_error.load() == PLAYREC_CALLBACK_OK)
      result = peakDbfs(testSweepPeak);
  }
  // Also reached when a playrec set-up failed and prepareDevice did not run; the returns further
  // up leave without it.
  controllersupport::restoreDevice(*this);
  return result;
}

// Tracks the peak of the recorded inputs and leaves everything else,
// recording and the missing-input mark included, to the play-and-record
// layer's own callback.
int CALDelegate::testSweepCallback(const void* input, void* output, unsigned long frames,
                                   const PaStreamCallbackTimeInfo* timeInfo,
                                   PaStreamCallbackFlags statusFlags, void* userData) {
  const auto& s = *static_cast<const PlayrecState*>(userData);
  if (input && !inPreroll(s)) {
    // Counted in samples across all recorded channels, not in frames: 48000 frames of 2 channels
    // with 95000 samples stored leave 1000.
    const int64_t left = s.rec_frames * s.rec_channels - s.rec_pos.load(std::memory_order_relaxed);
    const float peak =
        recordedPeak(static_cast<const float*>(input), static_cast<int64_t>(frames), s.input_offset,
                     s.rec_channels, testSweepMic.load(std::memory_order_relaxed), left);
    // A separate load and store are enough, since nothing but this callback writes the peak while
    // the stream runs.
    if (peak > testSweepPeak.load(std::memory_order_relaxed))
      testSweepPeak.store(peak, std::memory_order_relaxed);
  }
  return playrec_callback(input, output, frames, timeInfo, statusFlags, userData);
}

// Works from the live settings, so setMeasurementSettings stores the new block before calling it.
// Entries beyond the current loudspeaker count keep their old filters.
void CALDelegate::updateExcitationFilters() {
  CALProgramState& state = programState();
  const MeasurementSettings& m = state.live.measurement;
  const int speakers = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), static_cast<int>(m.nchan_spk));
  for (int i = 0; i < speakers; ++i)
    state.excitationFilters[i] =
        excitationFilter(m.low_cut_spk_Hz[i], m.gain_spk_dB[i], m.gain_sweep_dB, m.sfreq_Hz);
}

// Clears the preset flags on the box; does nothing while offline.
void CALDelegate::bypassDeviceProcessing() {
  CALProgramState& state = programState();
  if (state.connected()) voq_set_preset_flags(state.deviceHandle, 0, 0, 0, 0, 0, 0, 0);
}
