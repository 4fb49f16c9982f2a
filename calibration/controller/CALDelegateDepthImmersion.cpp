// The depth stage of the headphone auralization: the upmix engine, stereo
// in and out, set up when a test signal starts and released when it stops,
// together with the binaural-playback renderer.

#include <cstdio>
#include <cstdlib>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "MeasurementSupport.h"
#include "auralization_params.h"

namespace {

constexpr int kFrameSize = 512;
constexpr int kChannels = 2;

// An engine that opened other than asked for is a fault of the program.
[[noreturn]] void engineMismatch(int line, const char* what) {
  // Prints before it exits, so the line passed in is that of the failed check, not of this
  // function.
  std::fprintf(stderr, "%s: Error at %s: %d (depth immersion %s does not match)\n",
               controllersupport::programName().toRawUTF8(), __FILE__, line, what);
  std::exit(-1);
}

}  // namespace

// Returns false only when the upmix engine cannot be opened. A noise mode other than the two
// handled below sets nothing up and still returns true.
bool CALDelegate::initDepthImmersion() {
  CALProgramState& state = programState();
  const ProjectState& live = state.live;
  const NoiseSettings& noise = live.noise;

  if (noise.mode == noiseModeHeadphones) {
    // The handle is swapped for null before the old engine is closed, so that a load after the
    // swap finds no engine instead of a closed one.
    if (M2nHandle* previous = state.depthImmersionHandle.exchange(nullptr)) m2n_close(previous);
    M2nOpenConfig config;
    M2nParams defaults;
    // Called before the three fields below are set, so that the defaults cannot overwrite them.
    // The engine itself is opened with the parameters derived from the live mixer record.
    m2n_default_params(&config, &defaults);
    config.sample_rate = live.measurement.sfreq_Hz;
    config.input_format = M2N_LAYOUT_2_0;
    config.output_format = M2N_LAYOUT_2_0;
    const M2nParams params = upmixParamsFor(live.dsp);
    M2nHandle* engine = nullptr;
    const int result = m2n_open(&engine, &config, &params);
    if (result != M2N_OK) {
      std::fprintf(stderr, "Depth immersion init issue...\n");
      controllersupport::showError("Depth immersion could not be set up at " +
                                   juce::String(juce::roundToInt(live.measurement.sfreq_Hz)) +
                                   " Hz (upmix engine error " + juce::String(result) + ").");
      return false;
    }
    if (config.frame_size != kFrameSize) engineMismatch(__LINE__, "framesize");
    if (config.output_channels != kChannels) engineMismatch(__LINE__, "no. of output channels");
    // Published only after the open and both size checks have succeeded, so the shared handle
    // never refers to an engine of another frame size or channel count.
    state.depthImmersionHandle.store(engine);
    applyMixerSettings(live.dsp, false);
  }
  if (noise.mode == noiseModeStereoPlayback) {
    if (noise.save_binaural) prepareBinauralPlayback();
    applyMixerSettings(live.dsp, false);
  }
  return true;
}

// May be called again without harm: each exchange hands the old value to one caller, so a second
// call finds null and false and frees nothing.
void CALDelegate::freeDepthImmersion() {
  CALProgramState& state = programState();
  if (M2nHandle* engine = state.depthImmersionHandle.exchange(nullptr)) m2n_close(engine);
  // The ready flag falls before the renderer's memory is freed and the two blocks are emptied.
  if (state.binauralPlaybackReady.exchange(false)) {
    kv_hrtf_free(&state.binauralPlaybackRenderer.config, &state.binauralPlaybackRenderer.state);
    state.binauralPlaybackBlock = {};
    state.binauralChannelBlocks = {};
  }
}
