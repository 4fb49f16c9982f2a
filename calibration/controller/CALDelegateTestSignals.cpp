// The Testing page's playback: starting a test signal (the checks, the box's
// measurement mode, the headphone auralization's responses, convolvers,
// renderer, head tracker and depth immersion, the stream), and the
// test-signal callback that plays a generated signal, the WAVE input or the
// sound-card input on one loudspeaker, as a headphone auralization or as a
// stereo playback rendered through the measured room. The callback also
// renders the auralization into a file block by block.

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "AuralizationTab.h"
#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "MeasurementPage.h"
#include "MeasurementSupport.h"
#include "auralization_params.h"
#include "binaural_responses.h"
#include "cal.h"
#include "test_signal_block.h"
#include "tracked_renderer.h"
#include "ui/services.h"

namespace {

constexpr int kBlockFrames = CAL_TEST_SIGNAL_FRAMES;
constexpr int kDepthFrames = 512;
constexpr int kRendererSources = 2;
constexpr int kTrackerBlockFrames = 2048;
// The renderer's bypass: the parts are added into the ears as they are.
constexpr int32_t kRendererBypass = KV_HRTF_PANNING;

juce::String faultMessage(int fault) {
  switch (fault) {
    case testSignalFaultNoiseGenerator:
      return controllersupport::programName() + ": Error in cal_noisegenerator()!";
    case testSignalFaultBurstGenerator:
      return controllersupport::programName() + ": Error in cal_burstgenerator()!";
    default:
      return "The test signal for one loudspeaker needs a stream of one output channel.";
  }
}

// ==== Sources ====

// The source: channel 0 (and channel 1 outside the one-loudspeaker mode) of
// the block. False, with the fault raised, when a generator fails.
bool fillSource(CALProgramState& state, const TestSignalSettings& s, const SignalKind& kind,
                const void* input, const PlayrecState& playback, float* left, float* right, int n) {
  const bool twoChannels = s.mode != noiseModeOneLoudspeaker;
  switch (kind.source) {
    case SignalSource::generator: {
      const int result = kind.burst
                             ? cal_burstgenerator(kind.generator, n, s.freqHz, s.timeMs, s.bandwidthOct)
                             : cal_noisegenerator(kind.generator, n, s.freqHz, s.timeMs, s.bandwidthOct);
      if (result != 0) {
        state.testSignalFault.store(kind.burst ? testSignalFaultBurstGenerator
                                               : testSignalFaultNoiseGenerator);
        return false;
      }
      break;
    }
    case SignalSource::wavInput: {
      const LoadedRecording& input = state.wavInput;
      const WavLoop loop = state.wavLoop();
      if (loop.frames < 1) break;
      if (input.samples.size() <
          static_cast<size_t>(loop.frames) * static_cast<size_t>(std::max(input.channels, 0)))
        break;
      const int32_t start = state.wavPlayPos.load();
      const int32_t next = readWavFrames(input.samples.data(), input.channels, loop, start, !twoChannels,
                                         state.wavStopAtLoopEnd.load(), left, right, n);
      state.movePlayPosition(state.wavPlayPos, start, next);
      break;
    }
    case SignalSource::soundCard: {
      if (!input) break;
      const int stride = playback.input_offset + playback.rec_channels;
      const auto* in = static_cast<const float*>(input) + playback.input_offset;
      const int second = twoChannels && playback.rec_channels >= 2 ? 1 : 0;
      for (int i = 0; i < n; ++i) {
        left[i] = in[static_cast<size_t>(i) * stride];
        if (twoChannels) right[i] = in[static_cast<size_t>(i) * stride + second];
      }
      break;
    }
    case SignalSource::silence:
      break;
  }
  if (kind.filterKind != 0) {
    cal_signalfilter(left, kind.filterKind, n, 0, s.freqHz, s.bandwidthOct);
    if (twoChannels) cal_signalfilter(right, kind.filterKind, n, 1, s.freqHz, s.bandwidthOct);
  }
  return true;
}

// ==== Headphone path ====

bool convolversReady(const CALProgramState& state, int n) {
  for (const RirConvolver& convolver : state.auralizationConvolvers)
    if (!convolver.filter.target || convolver.setup.block_len != n) return false;
  return true;
}

bool rendererReady(const CALProgramState& state, int n) {
  const HrtfRenderer& renderer = state.auralizationRenderer;
  return renderer.state.scratch && renderer.config.block == n && renderer.config.channels == kRendererSources;
}

const float* currentResponse(const CALProgramState& state, int input, int part, int ear) {
  return state.auralizationCurrent.data() +
         static_cast<size_t>(auralizationSlot(input, part, ear)) * CAL_RESPONSE_SLOT_SAMPLES;
}

// out (=, or += with accumulate) = signal * the current response [input][part][ear].
void convolve(CALProgramState& state, int input, int part, int ear, const float* signal, float* out,
              bool accumulate) {
  RirConvolver& convolver = state.auralizationConvolvers[auralizationSlot(input, part, ear)];
  kv_rirconv_set_ir(&convolver.setup, convolver.filter.target, convolver.work.time,
                    currentResponse(state, input, part, ear));
  kv_rirconv_process(&convolver.setup, &convolver.filter, &convolver.work, signal, out, accumulate ? 1 : 0);
}

// Following the targets: the responses in use move toward them, unless these
// are being rewritten.
void followTargets(CALProgramState& state) {
  if (!state.auralizationGate.tryEnter()) return;
  followResponses(state.auralizationCurrent.data(), state.auralizationResponses.data(),
                  state.auralizationCurrent.size());
  state.auralizationGate.leave();
}

// Depth immersion: the block as four frames of 512, channel 0 into both inputs of
// the upmix engine, its outputs over the two channels.
void depthImmersion(M2nHandle* engine, float* left, float* right) {
  for (int k = 0; k < kBlockFrames / kDepthFrames; ++k) {
    const float* in[] = {left + k * kDepthFrames, left + k * kDepthFrames};
    float* out[] = {left + k * kDepthFrames, right + k * kDepthFrames};
    m2n_process(engine, in, out);
  }
}

// Following the head: the head step and the renderer's update for this block.
void followTheHead(CALProgramState& state, const TestSignalSettings& s) {
  ht_process_block();
  ht_quat rotation;
  float azimuthSign = 1.0f, elevationSign = 1.0f;
  ht_applied_rotation(&rotation, &azimuthSign, &elevationSign);
  HrtfParams& params = state.auralizationParams;
  SourceDirection tracked[kRendererSources];
  for (int m = 0; m < kRendererSources; ++m) tracked[m] = {params.azimuth[m], params.elevation[m]};
  tracked[0] = trackedDirection(rotation, azimuthSign, elevationSign, tracked[0]);
  updateTrackedRenderer(params, state.auralizationRenderer.config, s.trackingTuning, s.hrtfEq, tracked,
                        kRendererSources);
}

// Tracked rendering: both parts for both ears, then through the renderer (or
// added as they are).
void renderTracked(CALProgramState& state, const TestSignalSettings& s, const float* left, const float* right,
                   float* earLeft, float* earRight) {
  float(&binaural)[4][kBlockFrames] = state.testSignalBinaural;
  for (int part = 0; part < AURALIZATION_PARTS; ++part) {
    for (int ear = 0; ear < AURALIZATION_EARS; ++ear) {
      float* signal = binaural[part * AURALIZATION_EARS + ear];
      convolve(state, 0, part, ear, left, signal, false);
      convolve(state, 1, part, ear, right, signal, true);
    }
  }
  std::fill(earLeft, earLeft + kBlockFrames, 0.0f);
  std::fill(earRight, earRight + kBlockFrames, 0.0f);

  HrtfRenderer& renderer = state.auralizationRenderer;
  if (s.tracking || s.rotation) {
    followTheHead(state, s);
  } else {
    renderer.config.flags |= kRendererBypass;
    ht_reset_orientation();
  }
  if (renderer.config.flags & kRendererBypass) {
    for (int i = 0; i < kBlockFrames; ++i) {
      earLeft[i] += binaural[0][i] + binaural[2][i];
      earRight[i] += binaural[1][i] + binaural[3][i];
    }
    return;
  }
  float* signals[] = {binaural[0], binaural[1], binaural[2], binaural[3]};
  if (!(renderer.config.flags & KV_HRTF_CUES_OFF))
    kv_hrtf_process_cues(&renderer.config, &renderer.state, signals, 1);
  float* ears[] = {earLeft, earRight, nullptr, nullptr};
  kv_hrtf_process_core(&renderer.config, &renderer.state, signals, ears, 1);
}

// Untracked rendering: part 1 of both inputs straight into the ears.
void renderUntracked(CALProgramState& state, const float* left, const float* right, float* earLeft,
                     float* earRight) {
  float* ears[] = {earLeft, earRight};
  for (int ear = 0; ear < AURALIZATION_EARS; ++ear) {
    convolve(state, 0, 0, ear, left, ears[ear], false);
    convolve(state, 1, 0, ear, right, ears[ear], true);
  }
}

// The auralization up to the ears; false when it is not set up for this
// block (the ears stay silent).
bool auralize(CALProgramState& state, const TestSignalSettings& s, float* left, float* right, float* earLeft,
              float* earRight, int n) {
  if (n != kBlockFrames || !convolversReady(state, n)) return false;
  followTargets(state);
  M2nHandle* engine = state.depthImmersionHandle.load();
  if (!s.reference && engine && s.depthImmersion) depthImmersion(engine, left, right);
  const bool tracked = CALProgramState::trackerConfig().state != nullptr;
  if (tracked && rendererReady(state, n)) {
    renderTracked(state, s, left, right, earLeft, earRight);
  } else {
    renderUntracked(state, left, right, earLeft, earRight);
  }
  return true;
}

// ==== Output ====

void writeStereo(float* out, int stride, int offset, int channels, const float* left, const float* right,
                 float gain, bool swap, int n) {
  const float* first = swap ? right : left;
  const float* second = swap ? left : right;
  for (int i = 0; i < n; ++i) {
    float* frame = out + static_cast<size_t>(i) * stride + offset;
    frame[0] = first[i] * gain;
    if (channels >= 2) frame[1] = second[i] * gain;
  }
}

// Where the block goes: the stream's output, or the binaural-playback block
// in the stereo playback mode; its stride and first channel.
struct OutputTarget {
  float* samples = nullptr;
  int stride = 0;
  int offset = 0;
  int channels = 0;
  bool binaural = false;  // the binaural-playback block, one channel per loudspeaker
};

OutputTarget outputTarget(CALProgramState& state, const PlayrecState& playback, float* output, int n) {
  if (state.binauralPlaybackReady.load(std::memory_order_acquire)) {
    const size_t size = state.binauralPlaybackBlock.size();
    const int stride = static_cast<int>(size / BINAURAL_PLAYBACK_BLOCK);
    if (n > BINAURAL_PLAYBACK_BLOCK || stride < 1) return {};
    return {state.binauralPlaybackBlock.data(), stride, 0, std::min(stride, 2), true};
  }
  return {output, playback.output_offset + playback.play_channels, playback.output_offset,
          playback.play_channels};
}

// The stereo playback rendered binaurally: the loudspeaker channels of the
// binaural-playback block through the measured room into the stream's two
// ears, at the playback volume. Silence while new room responses load, and
// for blocks of another length than the renderer's.
void renderBinauralPlayback(CALProgramState& state, const TestSignalSettings& s, const OutputTarget& target,
                            const PlayrecState& playback, float* out, int n) {
  if (n != BINAURAL_PLAYBACK_BLOCK || !state.binauralPlaybackGate.tryEnter()) return;
  const int speakers = std::min(target.stride, static_cast<int>(KV_HRTF_CHANNELS));
  float* inputs[KV_HRTF_CHANNELS] = {};
  for (int j = 0; j < speakers; ++j) {
    inputs[j] = state.binauralChannelBlocks.data() + static_cast<size_t>(j) * BINAURAL_PLAYBACK_BLOCK;
    for (int i = 0; i < n; ++i) inputs[j][i] = target.samples[static_cast<size_t>(i) * target.stride + j];
  }
  // Both ears, and the subwoofer outputs the stream does not carry.
  float* ears[] = {state.testSignalEars[0], state.testSignalEars[1], state.testSignalBinaural[0],
                   state.testSignalBinaural[1]};
  for (float* ear : ears) std::fill(ear, ear + n, 0.0f);
  HrtfRenderer& renderer = state.binauralPlaybackRenderer;
  applyPendingRendererUpdate(state.binauralPlaybackUpdates, renderer.config);
  kv_hrtf_process(&renderer.config, &renderer.state, inputs, ears);
  state.binauralPlaybackGate.leave();
  writeStereo(out, playback.output_offset + playback.play_channels, playback.output_offset,
              playback.play_channels, ears[0], ears[1], gainOfDb(s.volumeDb), false, n);
}

// ==== Steps of the start ====

// The sound devices a start plays and records with.
struct StartDevices {
  const PaDeviceInfo* input = nullptr;  // null unless found
  const PaDeviceInfo* output = nullptr;
  int32_t outputDevice = 0;
};

// Clearing: the rescan (the buffer playback's stream would not survive it),
// the Measurement page, the excitation filters' states and the responses.
void clearForStart(CALDelegate& delegate, CALProgramState& state) {
  delegate.rescanSoundDevices(delegate.bufferPlays(), internals(delegate).workingState);
  if (delegate.measurementComponent) delegate.measurementComponent->updateGUI();
  std::fill(std::begin(state.excitationFilterState), std::end(state.excitationFilterState), 0.0f);
  state.auralizationGate.beginUpdate();
  std::fill(state.auralizationResponses.begin(), state.auralizationResponses.end(), 0.0f);
  std::fill(state.auralizationCurrent.begin(), state.auralizationCurrent.end(), 0.0f);
  state.auralizationGate.endUpdate();
}

// Choosing the devices: the input (for the sound-card input) and the output
// (the headphones' when the signal plays binaurally). False after an alert.
bool chooseDevices(const ProjectState& live, bool soundCard, StartDevices& devices) {
  const MeasurementSettings& measurement = live.measurement;
  devices.input = playrec_device_info(measurement.input_device_index);
  if (soundCard && !devices.input) {
    controllersupport::showError("Audio input device error - Please choose another one.");
    return false;
  }
  devices.outputDevice =
      playsBinaurally(live.noise) ? measurement.headphone_device_index : measurement.output_device_index;
  devices.output = playrec_device_info(devices.outputDevice);
  if (!devices.output) {
    controllersupport::showError("Audio output device error - Please choose another one.");
    return false;
  }
  return true;
}

// The box: needed outside the headphones; the loudspeaker modes put it in
// the measurement mode of the selected loudspeaker. False after an alert.
bool prepareTheBox(CALDelegate& delegate, const CALProgramState& state) {
  const ProjectState& live = state.live;
  if (!state.connected() && live.noise.mode != noiseModeHeadphones) {
    ui::showMessage(ui::Icon::info, "Alert",
                    "To play test signals (except with headphones simulation), restart " +
                        controllersupport::programName() + " with VOQ connected");
    return false;
  }
  if (live.noise.mode == noiseModeOneLoudspeaker || live.noise.mode == noiseModeStereoPlayback) {
    const int32_t loudspeaker = std::clamp(live.main.spk_select, 0, PROJECT_MAX_SPEAKERS - 1);
    controllersupport::setMeasurementModeRetrying(
        delegate, controllersupport::routingMode(live.measurement.chmap_spk[loudspeaker]));
  }
  return true;
}

// Opening the head tracker for tracking or rotation, unless it is open.
// False after an alert; opened tells whether this call opened it.
bool openHeadTracker(CALProgramState& state, bool& opened) {
  NoiseSettings& noise = state.live.noise;
  ht_config& tracker = CALProgramState::trackerConfig();
  if (tracker.state || !(noise.tracking || noise.rotation)) return true;
  const int32_t preset = std::clamp(noise.auralization_select, 0, PROJECT_PRESETS - 1);
  tracker.sample_rate = state.live.measurement.sfreq_Hz;
  tracker.block_frames = kTrackerBlockFrames;
  tracker.skip_hardware = noise.rotation;
  tracker.os_major = 10;
  tracker.enable = 1;
  tracker.invert_rotation = 1;
  tracker.rate_hz = 50;
  tracker.gyro_scale = 1.0f;
  tracker.rate_limit_dps = 1000.0f;
  tracker.dead_band_dps = 1.5f;
  tracker.tracking_range_deg = noise.tracking_range_deg[preset];
  tracker.centering_dps = 0.0f;
  tracker.centering_min_deg = 0.0f;
  tracker.centering_max_deg = 30.0f;
  tracker.mirror_azimuth = noise.bin_LR_swap[preset];
  tracker.mirror_elevation = 0;
  int result = 0;
  if (noise.tracking) {
    noise.rotation = 0;
    struct TrackerTask final : ui::ProgressTask {
      TrackerTask() : ui::ProgressTask("Setting up head-tracker...", true, false, 10000) {}
      void run() override {
        setProgress(-1.0);
        result = programState().openHeadTracker();
      }
      int result = 0;
    } task;
    task.runThread(juce::Thread::Priority::normal);
    result = task.result;
  } else {
    result = state.openHeadTracker();
  }
  if (result != 0) {
    tracker.state = nullptr;
    controllersupport::showError(noise.tracking ? "Head-tracker not found." : "Rotation init error.");
    return false;
  }
  opened = true;
  return true;
}

// What a start sets up for the headphone path (convolvers, renderer, the
// tracker it opened), released again unless the start succeeds.
class HeadphoneSetUpGuard {
 public:
  HeadphoneSetUpGuard(CALProgramState& state, bool trackerOpened)
      : state_(state), trackerOpened_(trackerOpened) {}
  HeadphoneSetUpGuard(const HeadphoneSetUpGuard&) = delete;
  HeadphoneSetUpGuard& operator=(const HeadphoneSetUpGuard&) = delete;
  ~HeadphoneSetUpGuard() {
    if (kept_) return;
    for (RirConvolver& convolver : state_.auralizationConvolvers)
      kv_rirconv_free(&convolver.setup, &convolver.filter, &convolver.work);
    kv_hrtf_free(&state_.auralizationRenderer.config, &state_.auralizationRenderer.state);
    if (trackerOpened_) ht_serial_close();
  }
  void keep() { kept_ = true; }

 private:
  CALProgramState& state_;
  const bool trackerOpened_;
  bool kept_ = false;
};

// The headphone path: the convolvers for the library's responses, the
// binaural responses (current from the start) and the renderer. False when
// one is refused (after an alert, except for the convolvers).
bool setUpHeadphonePath(CALDelegate& delegate, CALProgramState& state) {
  const int32_t responseLength = cal_main_state()->ir_len;
  for (RirConvolver& convolver : state.auralizationConvolvers) {
    kv_rirconv_free(&convolver.setup, &convolver.filter, &convolver.work);
    if (responseLength < 1 || responseLength > CAL_RESPONSE_SLOT_SAMPLES ||
        kv_rirconv_init(&convolver.setup, &convolver.filter, &convolver.work, kBlockFrames, responseLength) !=
            0)
      return false;
  }
  if (!delegate.prepareAuralizationResponses()) return false;  // it has shown why
  state.auralizationGate.beginUpdate();
  state.auralizationCurrent = state.auralizationResponses;
  state.auralizationGate.endUpdate();

  HrtfParams& params = state.auralizationParams;
  kv_hrtf_default_params(&params);
  params.fs = state.live.measurement.sfreq_Hz;
  params.block = kBlockFrames;
  params.channels = kRendererSources;
  params.cue_strength = 100.0f;
  params.azimuth[0] = 0.0f;
  params.azimuth[1] = 180.0f;
  HrtfRenderer& renderer = state.auralizationRenderer;
  kv_hrtf_free(&renderer.config, &renderer.state);
  std::memset(static_cast<void*>(&renderer), 0, sizeof renderer);
  const int32_t result = kv_hrtf_init(&renderer.config, &renderer.state, &params);
  if (result != 0) {
    controllersupport::showError("The headphone renderer could not be set up (error " + juce::String(result) +
                                 ").");
    return false;
  }
  return true;
}

// The channels: outputs (and the sound card's inputs) for the signal, and a
// WAVE input that fits the mode. False after an alert.
bool channelsFit(const CALProgramState& state, const StartDevices& devices, bool soundCard, int channels) {
  if (devices.output->maxOutputChannels < channels) {
    controllersupport::showError("Soundcard does not support the required outputs.");
    return false;
  }
  if (soundCard && devices.input->maxInputChannels < channels) {
    controllersupport::showError("Soundcard does not support the required inputs.");
    return false;
  }
  // The stereo playback mode plays a file's one or two channels.
  const int32_t wavChannels = state.wavInput.channels;
  const bool wavFits =
      state.live.noise.mode == noiseModeStereoPlayback ? wavChannels <= 2 : wavChannels == channels;
  if (!soundCard && wavChannels >= 1 && !wavFits) {
    controllersupport::showError("Number of channels in .wav file does not match input format.");
    return false;
  }
  return true;
}

// The streams: the main playback with the test-signal callback, and the
// recording (the sound-card input's, else none). False after an alert.
bool setUpStreams(const MeasurementSettings& measurement, const StartDevices& devices, bool soundCard,
                  int channels) {
  PlayrecState& playback = *playrec_main_state();
  int32_t result =
      playrec_setup_playback_from_buffer(&playback, nullptr, 1, channels, measurement.sfreq_Hz, 0.0f);
  if (result != 0) {
    std::fprintf(stderr, "%s: Error in playrec_setup_playback_from_buffer (err = %d)!\n",
                 controllersupport::programName().toRawUTF8(), result);
    controllersupport::showError("The sound-card playback could not be set up (error " +
                                 juce::String(result) + ").");
    return false;
  }
  result = playrec_setup_recording(soundCard ? -1 : 0, channels, measurement.input_offset, 0,
                                   measurement.sfreq_Hz);
  if (result != 0) {
    std::fprintf(stderr, "%s: Error in playrec_setup_recording (err = %d)!\n",
                 controllersupport::programName().toRawUTF8(), result);
    controllersupport::showError("The sound-card recording could not be set up (error " +
                                 juce::String(result) + ").");
    return false;
  }
  playback.callback = CALDelegate::testSignalCallback;
  playback.input_device = soundCard ? measurement.input_device_index : 0;
  playback.output_device = devices.outputDevice;
  return true;
}

}  // namespace

bool CALDelegate::startNoise() {
  if (testSignalPlaying) return true;
  CALProgramState& state = programState();
  const NoiseSettings& noise = state.live.noise;
  const SignalKind kind = signalKindOf(noise.type);
  if (kind.source == SignalSource::wavInput && state.wavInput.frames <= 0) return false;

  clearForStart(*this, state);
  const bool soundCard = kind.source == SignalSource::soundCard;
  StartDevices devices;
  if (!chooseDevices(state.live, soundCard, devices) || !prepareTheBox(*this, state)) return false;
  const bool headphones = noise.mode == noiseModeHeadphones;
  bool trackerOpened = false;
  if (headphones) {
    updateCalParams(false);
    if (!openHeadTracker(state, trackerOpened)) return false;
  }
  HeadphoneSetUpGuard headphoneSetUp(state, trackerOpened);
  if (headphones && !setUpHeadphonePath(*this, state)) return false;
  const int channels = playsBinaurally(noise) ? 2 : 1;
  if (!channelsFit(state, devices, soundCard, channels) ||
      !setUpStreams(state.live.measurement, devices, soundCard, channels) || !initDepthImmersion())
    return false;

  cal_resetgenerators(cal_main_buffers());
  state.testSignalFault.store(testSignalFaultNone);
  state.publishPlaybackSettings();
  PlayrecState& playback = *playrec_main_state();
  const PaError error = playrec_start(&playback, playsBinaurally(noise) ? 2048 : 512, 0);
  if (error != paNoError) {
    playrec_stop(&playback);
    freeDepthImmersion();
    controllersupport::showStartFailure(playback, error);
    return false;
  }
  headphoneSetUp.keep();
  testSignalPlaying = true;
  watchTestSignal();
  notifyListeners(playbackStarted);
  return true;
}

bool CALDelegate::startTestSignal() {
  if (testSignalPlaying) return true;
  const NoiseSettings& noise = workingState.noise;
  if (signalKindOf(noise.type).source == SignalSource::wavInput && wavLoop().frames <= 0) {
    controllersupport::showError("No .wav file loaded - Please choose one with \"Choose...\".");
    return false;
  }
  AuralizationTab* tab = noiseComponent;
  if (noise.tracking == 0 || !tab || !tab->trackerFound()) return startNoise();
  // The tracker sets the orientation: the live block rotates, the working
  // block keeps rotation off.
  NoiseSettings rotating = noise;
  rotating.rotation = 1;
  setNoiseSettings(rotating);
  workingState.noise.rotation = 0;
  if (!startNoise()) return false;
  tab->startHeadTracker();
  return true;
}

void CALDelegate::reportTestSignalFault() {
  const int fault = programState().testSignalFault.exchange(testSignalFaultNone);
  if (fault == testSignalFaultNone) return;
  const juce::String message = faultMessage(fault);
  std::fprintf(stderr, "%s\n", message.toRawUTF8());
  stopNoise(false);
  controllersupport::showError(message);
}

void CALDelegate::watchTestSignal() {
  struct Watch final : juce::Timer {
    explicit Watch(CALDelegate& d) : delegate(d) {}
    void timerCallback() override { delegate.reportTestSignalFault(); }
    CALDelegate& delegate;
  };
  if (!testSignalWatch) testSignalWatch = std::make_unique<Watch>(*this);
  testSignalWatch->startTimer(100);
}

// Real time: allocates nothing, takes no lock, does no I/O.
int CALDelegate::testSignalCallback(const void* input, void* output, unsigned long frames,
                                    const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags, void* userData) {
  const juce::ScopedNoDenormals noDenormals;
  const auto& playback = *static_cast<const PlayrecState*>(userData);
  CALProgramState& state = programState();
  const int n = static_cast<int>(frames);
  auto* out = static_cast<float*>(output);
  const int streamStride = playback.output_offset + playback.play_channels;
  if (out) std::fill(out, out + static_cast<size_t>(n) * static_cast<size_t>(streamStride), 0.0f);
  if (n < 1 || 2 * n > CAL_TEST_SIGNAL_BLOCK_LEN || state.testSignalFault.load() != testSignalFaultNone)
    return paContinue;

  state.testSignalSettings.take();
  const TestSignalSettings& s = state.testSignalSettings.current();
  const OutputTarget target = outputTarget(state, playback, out, n);
  float* left = testSignalBlock;
  float* right = testSignalBlock + n;
  std::fill(testSignalBlock, testSignalBlock + 2 * n, 0.0f);
  const SignalKind kind = signalKindOf(s.type);
  if (!fillSource(state, s, kind, input, playback, left, right, n)) return paContinue;

  if (s.mode == noiseModeOneLoudspeaker) {
    if (playback.play_channels != 1) {
      state.testSignalFault.store(testSignalFaultOutputChannels);
      return paContinue;
    }
    if (target.samples) {
      const float gain = gainOfDb(s.gainDb);
      for (int i = 0; i < n; ++i)
        target.samples[static_cast<size_t>(i) * target.stride + target.offset] = left[i] * gain;
    }
  } else {
    TwoChannelPreparation preparation;
    preparation.copyLeft = kind.source == SignalSource::generator;
    preparation.makeMono = kind.source != SignalSource::generator && s.makeMono;
    preparation.balanceDb = s.balanceDb;
    preparation.swap = s.mode != noiseModeHeadphones && s.swap;
    prepareTwoChannels(left, right, n, preparation);

    // The stereo playback mode plays the prepared channels; the reference
    // replaces the ears by them too, at its own gain.
    const float* earLeft = left;
    const float* earRight = right;
    if (s.mode == noiseModeHeadphones) {
      // Without the depth stage (reference on) the channels stay as prepared.
      float* ears[] = {state.testSignalEars[0], state.testSignalEars[1]};
      const bool rendered = auralize(state, s, left, right, ears[0], ears[1], n);
      if (!rendered && !s.reference) return paContinue;
      if (!s.reference) {
        earLeft = ears[0];
        earRight = ears[1];
      }
    }
    const float gainDb = s.reference ? s.gainDb + s.referenceGainDb : s.gainDb;
    if (target.samples)
      writeStereo(target.samples, target.stride, target.offset, target.channels, earLeft, earRight,
                  gainOfDb(gainDb), s.swap, n);
    if (target.binaural && out) renderBinauralPlayback(state, s, target, playback, out, n);
  }

  if (out) applyFade(state.playbackFade, out, n, streamStride);
  return paContinue;
}
