/*
 * Carries settings and sound-device choices from the pages to the running audio streams, and runs
 * the road-noise stream. Setters for live values write the live project and the working copy, then
 * publish, so the audio callback picks up finished values. startBufferPlayback builds the renderer
 * and work buffers, raises roadRendererReady and starts the stream last; stopBufferPlayback stops
 * the stream first and frees afterwards. In each block the callback mixes the road pairs, runs the
 * renderer when there are subwoofer channels, and fades the result.
 */
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdio>

#include "AuralizationTab.h"
#include "CALDelegate.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "MeasurementPage.h"
#include "MeasurementSupport.h"
#include "auralization_params.h"
#include "test_signal_block.h"
#include "test_signal_settings.h"
#include "ui/services.h"
#include "ui/text.h"
#include "voq.h"

// Test-signal settings and the playback volume, the sound-device choice, the head orientation set by
// hand, and the buffer playback: the in-car page's road noise on its own
// stream beside the main one, mixed by bufferPlaybackCallback into two
// headphone channels and, through the road renderer, up to two subwoofers.

namespace {

using controllersupport::programName;
using controllersupport::showError;

// The stream's block, the renderer's block and the length of each work buffer share this value; a
// callback asked for more frames plays silence.
constexpr int kRoadBlockFrames = 2048;
constexpr int kRoadWorkBuffers = 6;
// Work buffers: 0 and 1 the headphone channels, 2 and 3 the subwoofers, 4
// and 5 the road pairs' left and right.
enum { workLeft = 0, workRight = 1, workSub1 = 2, workSub2 = 3, workRoadLeft = 4, workRoadRight = 5 };

// The sound-card choice of a measurement block: positions in the device
// lists, and the devices there.
constexpr int32_t MeasurementSettings::*kListPositions[] = {&MeasurementSettings::input_list_index,
                                                            &MeasurementSettings::output_list_index,
                                                            &MeasurementSettings::headphone_list_index};
constexpr int32_t MeasurementSettings::*kDeviceIndices[] = {&MeasurementSettings::input_device_index,
                                                            &MeasurementSettings::output_device_index,
                                                            &MeasurementSettings::headphone_device_index};

// Sets the box's measurement mode (flag 0). A transfer failure goes to the
// device-error dialog and is tried again while a box is open; the library's
// refusal of a mode is reported by the library and not repeated.
void setMeasurementMode(CALDelegate& delegate, int mode) {
  // The connection is tested again before each attempt, so a box that goes away ends the loop.
  CALProgramState& state = programState();
  while (state.connected()) {
    if (voq_set_measurement_mode(state.deviceHandle, mode, 0) >= VOQ_OK) return;
    delegate.showDeviceError();
  }
}

bool trackerActive() { return CALProgramState::trackerConfig().state != nullptr; }

// While no buffer-playback callback runs.
void releaseRoadRenderer() {
  CALProgramState& state = programState();
  // The flag goes down before anything is freed, since a block that sees it raised uses the
  // renderer and roadWork.
  state.roadRendererReady.store(false, std::memory_order_release);
  if (state.roadRenderer) kv_hrtf_free(&state.roadRenderer->config, &state.roadRenderer->state);
  state.roadRenderer.reset();
  std::vector<float>().swap(state.roadWork);
}

// The road pairs into the road buffers: the current pair fading in, the
// previous one fading out, both from the same read position. A record the
// message thread set since the last block replaces the callback's, fades
// and all.
void mixRoadNoise(CALProgramState& state, float* left, float* right, int frames) {
  const LoadedRecording& recording = state.roadNoise;
  const RoadNoise road{recording.samples.data(), recording.frames, recording.channels};
  // The product is formed in size_t so that large counts cannot overflow int, and negative counts
  // are taken as 0. A recording of 1000 frames and 4 channels needs 4000 samples; with fewer
  // stored, nothing is mixed and the position stays.
  if (static_cast<size_t>(std::max(road.frames, 0)) * static_cast<size_t>(std::max(road.channels, 0)) >
      recording.samples.size())
    return;
  state.roadMixUpdates.take();
  RoadMix& mix = state.roadMixUpdates.current();
  const int32_t start = state.roadNoisePos.load(std::memory_order_relaxed);
  // Both pairs read from `start`, and `position` takes the end of whichever pair played last, so a
  // crossfade moves the recording on by one block and not by two.
  int32_t position = start;
  struct Fading {
    int32_t pair;
    float& gain;
    float step;
  };
  // The gains are references into the mix record, so what addRoadPair leaves in them is where the
  // next block's fade goes on. The previous pair takes the same step with a negative sign.
  for (const Fading& fading : {Fading{mix.pair, mix.fadeIn, kRoadPairFadeStep},
                               Fading{mix.previousPair, mix.fadeOut, -kRoadPairFadeStep}}) {
    if (!roadPairPlays(road, fading.pair)) continue;
    position = addRoadPair(road, fading.pair, start, fading.gain, fading.step, mix.gain, left, right, frames);
    if (state.midBlockSeam) state.midBlockSeam();
  }
  state.movePlayPosition(state.roadNoisePos, start, position);
}

}  // namespace

void CALDelegate::stopNoise(bool keepTracker) {
  // Comes before the early return, so the tracker is stopped even when no test signal plays.
  if (!keepTracker && noiseComponent) noiseComponent->stopHeadTracker();
  if (!testSignalPlaying) return;
  testSignalPlaying = false;
  if (testSignalWatch) testSignalWatch->stopTimer();
  CALProgramState& state = programState();
  // The stream stops before the convolvers, the renderer and the depth-immersion engines are
  // freed, because its callback renders with them.
  playrec_stop(playrec_main_state());
  notifyListeners(playbackStopped);

  const bool headphones = state.live.noise.mode == noiseModeHeadphones;
  if (!headphones) setMeasurementMode(*this, 0);
  if (headphones) {
    for (RirConvolver& convolver : state.auralizationConvolvers) {
      kv_rirconv_free(&convolver.setup, &convolver.filter, &convolver.work);
    }
  }
  if (!keepTracker && trackerActive()) {
    kv_hrtf_free(&state.auralizationRenderer.config, &state.auralizationRenderer.state);
    ht_serial_close();
  }
  freeDepthImmersion();
}

void CALDelegate::setNoiseSettings(const NoiseSettings& settings) {
  CALProgramState& state = programState();
  NoiseSettings& live = state.live.noise;
  live = settings;
  // The preset is put right in the live block and copied from there, so the working copy gets the
  // corrected preset and not the one passed in.
  ensureUsableAuralizationPreset(live);
  workingState.noise = live;

  if (live.mode != noiseModeHeadphones && testSignalPlaying) {
    const MeasurementSettings& measurement = state.live.measurement;
    const int32_t loudspeaker = state.live.main.spk_select;
    // spk_select indexes chmap_spk, so a value outside the array leaves the mode alone. A
    // loudspeaker mapped to 0 gives mode 2, one mapped to 3 gives mode 5.
    if (loudspeaker >= 0 && loudspeaker < PROJECT_MAX_SPEAKERS)
      setMeasurementMode(*this, measurement.chmap_spk[loudspeaker] + 2);
  }

  ht_config& tracker = CALProgramState::trackerConfig();
  const int32_t preset = live.auralization_select;
  const float range = live.tracking_range_deg[preset];
  const int32_t swap = live.bin_LR_swap[preset];
  // Compared before the two assignments below, after which the old values are gone.
  const bool trackerChanged = tracker.tracking_range_deg != range || tracker.mirror_azimuth != swap;
  tracker.tracking_range_deg = range;
  tracker.mirror_azimuth = swap;
  if (trackerChanged && testSignalPlaying && trackerActive()) {
    ht_refresh_params();
    ht_state& record = CALProgramState::trackerState();
    // The rate is sent only when it differs from the one in the record, which then takes the new
    // rate so that the next call does not send it again.
    if (!record.skip_hardware && tracker.rate_hz != record.rate_hz) {
      ht_serial_set_rate(&record);
      record.rate_hz = tracker.rate_hz;
      std::printf("tracker rate = %d\n", record.rate_hz);
    }
  }

  if (testSignalPlaying) {
    prepareAuralizationResponses();
    if (state.binauralPlaybackReady.load(std::memory_order_acquire)) {
      const DspParams current = state.live.dsp;
      applyMixerSettings(current, false);
    }
  }

  if (bufferPlaying && state.roadRendererReady.load(std::memory_order_acquire)) {
    // The callback does not read roadParams while it plays; it takes the published copy before it
    // renders a block.
    setBinauralSubwoofers(state.roadParams, live);
    state.roadParamsUpdates.publish(state.roadParams);
  }
  state.publishPlaybackSettings();
}

void CALDelegate::setWorkingNoiseSettings(const NoiseSettings& settings) { workingState.noise = settings; }

// Volume alone changes here, so the responses are not computed again as setNoiseSettings would do
// while a test signal plays.
void CALDelegate::setPlaybackVolume(float volumeDb) {
  workingState.noise.volume_dB = volumeDb;
  CALProgramState& state = programState();
  state.live.noise.volume_dB = volumeDb;
  state.publishPlaybackSettings();
}

void CALDelegate::setInCarNoiseSettings(const NoiseSettings& settings, InCarPlaybackWrites::Group written) {
  setNoiseSettings(settings);
  CALProgramState& state = programState();
  // Notes the live block and not `settings`, since setNoiseSettings may have corrected the preset.
  state.inCarPlaybackWrites.note(written, state.live.noise);
}

void CALDelegate::setInCarPlaybackVolume(float volumeDb) {
  setPlaybackVolume(volumeDb);
  CALProgramState& state = programState();
  state.inCarPlaybackWrites.note(InCarPlaybackWrites::Group::volume, state.live.noise);
}

void CALDelegate::startBufferPlayback() {
  if (bufferPlaying) return;
  rescanSoundDevices(testSignalPlaying || bufferPlaying, workingState);
  if (measurementComponent) measurementComponent->updateGUI();

  CALProgramState& state = programState();
  const NoiseSettings& noise = state.live.noise;
  const MeasurementSettings& measurement = state.live.measurement;
  const int32_t device =
      playsBinaurally(noise) ? measurement.headphone_device_index : measurement.output_device_index;
  const PaDeviceInfo* info = playrec_device_info(device);
  if (!info) {
    showError("Audio output device error - Please choose another one.");
    return;
  }
  const int channels = 2 + binauralSubwooferOutputs(noise);
  if (info->maxOutputChannels < channels) {
    showError("Soundcard does not support the required outputs.");
    return;
  }

  PlayrecState& playback = state.bufferPlayback;
  // No buffer is handed over, because the callback installed below makes the samples itself.
  const int32_t result =
      playrec_setup_playback_from_buffer(&playback, nullptr, 1, channels, measurement.sfreq_Hz, 0.0f);
  if (result != 0) {
    // The play-and-record layer has printed why (a stream is still open).
    std::fprintf(stderr, "%s: Error in playrec_setup_playback_from_buffer (err = %d)!\n",
                 programName().toRawUTF8(), result);
    showError("Error: playrec_setup_playback_from_buffer(): a stream is still open.");
    return;
  }
  playback.callback = bufferPlaybackCallback;
  playback.input_device = 0;
  playback.output_device = device;
  playback.rec_channels = 0;
  playback.rec_frames = 0;

  setRoadRendererParams(state.roadParams, noise, measurement.sfreq_Hz, kRoadBlockFrames);
  state.roadRenderer = std::make_unique<HrtfRenderer>();
  if (kv_hrtf_init(&state.roadRenderer->config, &state.roadRenderer->state, &state.roadParams) != 0) {
    releaseRoadRenderer();
    showError("Failed to set up the road-noise renderer.");
    return;
  }
  // Left in place, it would replace the parameters just set up at the first rendered block.
  state.roadParamsUpdates.take();  // an update left from an earlier playback
  // Six buffers of 2048 frames, 12288 floats in one piece, allocated here because the callback may
  // not allocate.
  state.roadWork.assign(static_cast<size_t>(kRoadWorkBuffers) * kRoadBlockFrames, 0.0f);
  state.publishPlaybackSettings();
  // The release store pairs with the callback's acquire load: a block that sees true also sees the
  // finished renderer and buffers. It must therefore stay below their set-up and above
  // playrec_start.
  state.roadRendererReady.store(true, std::memory_order_release);

  const PaError error = playrec_start(&playback, kRoadBlockFrames, 0);
  if (error != paNoError) {
    playrec_stop(&playback);
    releaseRoadRenderer();
    controllersupport::showStartFailure(playback, error);
    return;
  }
  bufferPlaying = true;
}

void CALDelegate::stopBufferPlayback() {
  if (!bufferPlaying) return;
  bufferPlaying = false;
  CALProgramState& state = programState();
  playrec_stop(&state.bufferPlayback);
  if (state.roadRendererReady.load(std::memory_order_acquire)) releaseRoadRenderer();
}

// Real time: allocates nothing, takes no lock.
int CALDelegate::bufferPlaybackCallback(const void*, void* output, unsigned long frames,
                                        const PaStreamCallbackTimeInfo*, PaStreamCallbackFlags,
                                        void* userData) {
  const juce::ScopedNoDenormals noDenormals;
  auto* out = static_cast<float*>(output);
  const auto& playback = *static_cast<const PlayrecState*>(userData);
  if (!out) return paContinue;
  const int channels = playback.play_channels;
  // An output frame holds output_offset channels that stay silent, then the played ones. With
  // offset 2 and 4 channels the stride is 6, and frame 1 is written from sample 8 on.
  const int stride = playback.output_offset + channels;
  const int n = static_cast<int>(frames);
  // Clearing first turns the early return below into a block of silence.
  std::fill(out, out + static_cast<size_t>(n) * static_cast<size_t>(stride), 0.0f);

  CALProgramState& state = programState();
  if (n > kRoadBlockFrames || !state.roadRendererReady.load(std::memory_order_acquire)) return paContinue;

  float* work[kRoadWorkBuffers];
  for (int b = 0; b < kRoadWorkBuffers; ++b) {
    work[b] = state.roadWork.data() + static_cast<size_t>(b) * kRoadBlockFrames;
    std::fill(work[b], work[b] + kRoadBlockFrames, 0.0f);
  }
  mixRoadNoise(state, work[workRoadLeft], work[workRoadRight], n);

  const bool rendered = channels >= 3;
  if (rendered) {
    // Three channels fill workSub1 alone, four fill both. Each gets the mean of the road pair: 0.4
    // and 0.2 give 0.3.
    for (int sub = workSub1; sub < std::min(channels, workSub2 + 1); ++sub) {
      for (int i = 0; i < n; ++i) work[sub][i] = 0.5f * (work[workRoadLeft][i] + work[workRoadRight][i]);
    }
    HrtfRenderer& renderer = *state.roadRenderer;
    applyPendingRendererUpdate(state.roadParamsUpdates, renderer.config);
    float* outputs[] = {work[workLeft], work[workRight], work[workSub1], work[workSub2]};
    // The address of work[4] hands over two consecutive pointers as inputs, so workRoadLeft and
    // workRoadRight must stay neighbours in this order.
    kv_hrtf_process(&renderer.config, &renderer.state, &work[workRoadLeft], outputs);
  }
  for (int i = 0; i < n; ++i) {
    work[workLeft][i] += work[workRoadLeft][i];
    work[workRight][i] += work[workRoadRight][i];
  }

  // Read once per block, so one block cannot mix both orders. The exchange concerns the headphone
  // channels; the subwoofers keep theirs.
  const bool swapped = state.roadSwapped.load(std::memory_order_relaxed);
  const float* left = work[swapped ? workRight : workLeft];
  const float* right = work[swapped ? workLeft : workRight];
  for (int i = 0; i < n; ++i) {
    float* frame = out + static_cast<size_t>(i) * static_cast<size_t>(stride) + playback.output_offset;
    frame[0] = left[i];
    frame[1] = right[i];
    if (rendered) frame[2] = work[workSub1][i];
    if (channels >= 4) frame[3] = work[workSub2][i];
  }
  applyFade(state.roadFade, out, n, stride);
  return paContinue;
}

bool CALDelegate::chooseAudioFile() {
  CALPreferences* preferences = getPreferences();
  ui::FileRequest request;
  request.kind = ui::FileRequest::Kind::open;
  request.title = "Please select audio input file...";
  request.initial = preferences ? juce::File(preferences->getLastAudioFileDirectory())
                                : juce::File::getSpecialLocation(juce::File::userHomeDirectory);
  request.patterns = "*.wav";
  const std::optional<juce::File> chosen = ui::services().chooseFile(request);
  if (!chosen) return false;
  // Remembered before the file is loaded, so the folder is kept even when wavLoad fails.
  if (preferences) preferences->setLastAudioFileDirectory(chosen->getParentDirectory().getFullPathName());
  return wavLoad(*chosen);
}

void CALDelegate::selectSoundDevices(const MeasurementSettings& chosen) {
  MeasurementSettings& live = programState().live.measurement;
  for (int32_t MeasurementSettings::*position : kListPositions) live.*position = chosen.*position;

  struct Choice {
    int32_t position;
    const PlayrecDeviceList* list;
    const char (*names)[PROJECT_DEVICE_NAME_SIZE];
    int32_t& device;
    const char* key;
  };
  const Choice choices[] = {
      {live.input_list_index, playrec_input_devices(), workingState.input_device_names,
       live.input_device_index, CALPreferences::soundInputKey},
      {live.output_list_index, playrec_output_devices(), workingState.output_device_names,
       live.output_device_index, CALPreferences::soundOutputKey},
      {live.headphone_list_index, playrec_output_devices(), workingState.output_device_names,
       live.headphone_device_index, CALPreferences::soundOutputHpKey}};
  CALPreferences* preferences = getPreferences();
  for (const Choice& choice : choices) {
    // The position indexes both the device list and the name array, hence the smaller of the two
    // limits. One outside leaves the device and the stored preference as they were.
    if (choice.position < 0 || choice.position >= std::min<int32_t>(choice.list->count, PROJECT_DEVICE_SLOTS))
      continue;
    choice.device = choice.list->entries[choice.position].device;
    // The name is stored because PortAudio's index for a device can differ from one run to the
    // next.
    if (preferences) preferences->setValue(choice.key, ui::textFromField(choice.names[choice.position]));
  }

  MeasurementSettings& working = workingState.measurement;
  for (int32_t MeasurementSettings::*field : kListPositions) working.*field = live.*field;
  for (int32_t MeasurementSettings::*field : kDeviceIndices) working.*field = live.*field;
  // Another input device may record fewer inputs than the settings use.
  MeasurementSettings held = live;
  if (holdToSoundCard(held)) setMeasurementSettings(held);
  if (measurementComponent) measurementComponent->updateGUI();
}

void CALDelegate::setHeadOrientation(float yawDeg, float pitchDeg, float rollDeg) {
  headAngles.publish({yawDeg, pitchDeg, rollDeg});
  // The tracker's block resets instead when it is disabled; a serial sensor
  // sets the orientation alone.
  ht_write_head_angles(yawDeg, pitchDeg, rollDeg);
}
