#pragma once
// Arithmetic of the test-signal settings: the usable auralization preset,
// the binaural subwoofers of the renderers, and the road noise that the
// buffer playback mixes into the headphone signal.

#include "kv_hrtf.h"
#include "project_state.h"

// At least one auralization preset is on and the selected one is on: with
// none on, preset 0 is turned on and selected; otherwise a selected preset
// that is off (or out of range) gives way to the first one on.
void ensureUsableAuralizationPreset(NoiseSettings& settings);

// Subwoofer outputs of binaural playback: 0; 1 with binaural_sub_on; 2 with
// binaural_sub2_on as well.
int binauralSubwooferOutputs(const NoiseSettings& settings);

// The renderer of the buffer playback: the renderer's defaults with no
// sources, the subwoofers (setBinauralSubwoofers of auralization_params.h),
// the headphone equaliser when hp_eq is on, at this sample rate and block
// length.
void setRoadRendererParams(HrtfParams& params, const NoiseSettings& settings, float sampleRate_Hz,
                           int32_t blockFrames);

// What one block of the test-signal callback reads of the project, taken
// whole: the message thread publishes it (a LatestValue) whenever the
// project changes while a signal plays, so a block never mixes two settings.
struct TestSignalSettings {
  int32_t mode = noiseModeOneLoudspeaker;  // a NoiseMode
  int32_t type = signalTypePinkNoise;      // a SignalType
  float freqHz = 0.0f, timeMs = 0.0f, bandwidthOct = 0.0f;
  bool swap = false, reference = false, hrtfEq = false, makeMono = false, tracking = false, rotation = false;
  float trackingTuning = 0.0f, referenceGainDb = 0.0f, balanceDb = 0.0f;
  float gainDb = 0.0f;          // the mixer's
  bool depthImmersion = false;  // the mixer's apply_kestrova
  float volumeDb = 0.0f;        // the stereo playback rendered binaurally
};

// The settings of the selected auralization preset (clamped into range).
TestSignalSettings testSignalSettingsOf(const ProjectState& live);

// ==== Road noise ====

// The buffer playback exchanges left and right: the selected auralization
// preset, when there is one in range, has bin_LR_swap on.
bool roadChannelsSwapped(const NoiseSettings& settings);

// Per-frame change of a road pair's fade gain.
constexpr float kRoadPairFadeStep = 0.00002f;

// The interleaved road-noise recording; pair p (from 1) is its channels
// 2p - 2 and 2p - 1.
struct RoadNoise {
  const float* samples;
  int32_t frames;
  int32_t channels;
};

// The pairs the buffer playback mixes, set as one record by the message
// thread: the current pair fading in, the previous one fading out (pairs from
// 1, 0 none), their fade gains as they start, and the road's level. The
// callback moves the fade gains of its own copy on.
struct RoadMix {
  int32_t pair = 0;
  int32_t previousPair = 0;
  float fadeIn = 0.0f;
  float fadeOut = 0.0f;
  float gain = 0.0f;
};

// True when the recording holds samples and pair p (p >= 1) lies in it.
bool roadPairPlays(const RoadNoise& road, int32_t pair);

// Adds `frames` frames of a pair that plays, from frame `position` (wrapping
// at the recording's end), into left and right, each frame scaled by
// fadeGain x roadGain; after each frame fadeGain moves by fadeStep within 0
// to 1. Returns the position after the last frame.
int32_t addRoadPair(const RoadNoise& road, int32_t pair, int32_t position, float& fadeGain, float fadeStep,
                    float roadGain, float* left, float* right, int32_t frames);
