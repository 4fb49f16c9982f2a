/*
 * Translates the stored noise settings into what the test signal, the binaural renderer and the
 * road noise player need. The selected auralization preset is the common thread: one function
 * repairs the selection, and others use it as an index after clamping or checking it. Road noise
 * is mixed block by block, with roadPairPlays as the check that has to pass before addRoadPair.
 */
#include "test_signal_settings.h"

#include <algorithm>

#include "auralization_params.h"

void ensureUsableAuralizationPreset(NoiseSettings& settings) {
  const int32_t* on = settings.auralization_on;
  const int32_t* first = std::find_if(on, on + PROJECT_PRESETS, [](int32_t flag) { return flag != 0; });
  // With no preset switched on, preset 0 is switched on and selected, so a usable one exists
  // afterwards.
  if (first == on + PROJECT_PRESETS) {
    settings.auralization_on[0] = 1;
    settings.auralization_select = 0;
    return;
  }
  const int32_t selected = settings.auralization_select;
  // A selection that is out of range or switched off moves to the first preset that is on. With
  // flags 0, 0, 1 and selection 1, the result is 2.
  if (selected < 0 || selected >= PROJECT_PRESETS || !on[selected])
    settings.auralization_select = static_cast<int32_t>(first - on);
}

TestSignalSettings testSignalSettingsOf(const ProjectState& live) {
  const NoiseSettings& noise = live.noise;
  // Keeps the per-preset lookups below inside their arrays. roadChannelsSwapped treats an index
  // out of range differently: it returns false.
  const int32_t preset = std::clamp(noise.auralization_select, 0, PROJECT_PRESETS - 1);
  TestSignalSettings s;
  s.mode = noise.mode;
  s.type = noise.type;
  s.freqHz = noise.freq_Hz;
  s.timeMs = noise.time_ms;
  s.bandwidthOct = noise.bandwidth_oct;
  s.swap = noise.bin_LR_swap[preset] != 0;
  s.trackingTuning = noise.tracking_tuning[preset];
  s.reference = noise.reference != 0;
  s.referenceGainDb = noise.reference_gain_dB;
  s.hrtfEq = noise.hrtf_eq != 0;
  s.makeMono = noise.make_mono != 0;
  s.balanceDb = noise.balance_dB;
  s.tracking = noise.tracking != 0;
  s.rotation = noise.rotation != 0;
  s.gainDb = live.dsp.gain_dB;
  s.depthImmersion = live.dsp.apply_kestrova != 0;
  s.volumeDb = noise.volume_dB;
  return s;
}

bool roadChannelsSwapped(const NoiseSettings& settings) {
  const int32_t preset = settings.auralization_select;
  return preset >= 0 && preset < PROJECT_PRESETS && settings.bin_LR_swap[preset] != 0;
}

int binauralSubwooferOutputs(const NoiseSettings& settings) {
  // The second subwoofer counts only together with the first; switched on alone it gives 0.
  if (!settings.binaural_sub_on) return 0;
  return settings.binaural_sub2_on ? 2 : 1;
}

void setRoadRendererParams(HrtfParams& p, const NoiseSettings& s, float sampleRate_Hz, int32_t blockFrames) {
  // The defaults go in first, so that the assignments below win. flags is then assigned whole,
  // which drops any default flag.
  kv_hrtf_default_params(&p);
  p.flags = s.hp_eq ? KV_HRTF_HEADPHONE_EQ : 0;
  setBinauralSubwoofers(p, s);
  p.eq_low_hz = s.hp_eq_ls_Hz;
  p.eq_low_db = s.hp_eq_ls_dB;
  p.eq_high_hz = s.hp_eq_hs_Hz;
  p.eq_high_db = s.hp_eq_hs_dB;
  p.fs = sampleRate_Hz;
  p.block = blockFrames;
  p.channels = 0;
}

bool roadPairPlays(const RoadNoise& road, int32_t pair) {
  // Pairs count from 1, and pair 2 needs four channels. The 64-bit product keeps a huge pair
  // number from overflowing.
  return road.samples != nullptr && road.frames > 0 && pair >= 1 && 2 * int64_t{pair} <= road.channels;
}

// Adds one channel pair onto left and right, so the buffers must already hold valid samples.
// roadPairPlays must be true for the same arguments. The fade gain is updated in place, and the
// returned position is where the next block continues.
int32_t addRoadPair(const RoadNoise& road, int32_t pair, int32_t position, float& fadeGain, float fadeStep,
                    float roadGain, float* left, float* right, int32_t frames) {
  // Pair 1 reads channels 0 and 1, pair 2 channels 2 and 3.
  const int32_t first = 2 * pair - 2;
  // A position outside the recording, for instance after a shorter one was loaded, starts again at
  // frame 0.
  int32_t pos = position >= 0 && position < road.frames ? position : 0;
  float gain = fadeGain;
  for (int32_t i = 0; i < frames; ++i) {
    const float* frame = road.samples + static_cast<size_t>(pos) * static_cast<size_t>(road.channels);
    left[i] += gain * roadGain * frame[first];
    right[i] += gain * roadGain * frame[first + 1];
    gain = std::clamp(gain + fadeStep, 0.0f, 1.0f);
    if (++pos == road.frames) pos = 0;
  }
  fadeGain = gain;
  return pos;
}
