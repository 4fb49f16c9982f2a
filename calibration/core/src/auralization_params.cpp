/*
 * Fills the upmixer's and the binaural renderer's parameter records from the project's mixer,
 * measurement and noise settings. The binaural setters edit the given HrtfParams in place and
 * change only their own fields and flag bits, so other flags keep their state.
 * setBinauralPlaybackSettings ends by running setBinauralSubwoofers, which also works alone.
 * applyPendingRendererUpdate then carries the newest waiting record into the renderer.
 */
#include "auralization_params.h"

#include <algorithm>

#include "numbers.h"

namespace {

void setFlag(int32_t& flags, int32_t bit, bool on) { flags = on ? (flags | bit) : (flags & ~bit); }

// One binaural subwoofer's values; the crossover in whole Hz.
void setWoofer(HrtfParams& p, int k, float sum_dB, float delay_ms, float own_dB, float xover_Hz,
               float compThreshold_dB, float compRatio, float limitThreshold_dB) {
  p.woofer_sum_db[k] = sum_dB;
  p.woofer_delay_ms[k] = delay_ms;
  p.woofer_own_db[k] = own_dB;
  p.woofer_xover_hz[k] = projectfile::truncatedToInt(xover_Hz);
  p.woofer_comp_threshold_db[k] = compThreshold_dB;
  p.woofer_comp_ratio[k] = compRatio;
  p.woofer_limit_threshold_db[k] = limitThreshold_dB;
}

}  // namespace

M2nParams upmixParamsFor(const DspParams& mixer) {
  M2nParams p;
  // The defaults go in first, so every field not assigned below keeps the library's value.
  m2n_default_params(nullptr, &p);
  p.enable = mixer.apply_kestrova;
  p.depth = mixer.depth;
  p.immersion = mixer.immersion;
  p.immersion_high = mixer.immersion_high;
  p.immersion_size = mixer.immersion_size;
  p.clarity = mixer.clarity;
  // The sense is inverted: mono_upmix 0 gives 1, anything else 0.
  p.stereo_upmix = mixer.mono_upmix == 0 ? 1 : 0;
  p.clarity_tuning = mixer.clarity_tuning;
  for (int b = 0; b < M2N_ROOM_BANDS; ++b) {
    p.er_ms[b] = mixer.er_ms[b];
    p.r_gain_dB[b] = mixer.r_gain_dB[b];
    p.r_rt60_ms[b] = mixer.r_rt60_ms[b];
  }
  p.output_gain_dB = mixer.hp_immersive_on_gain;
  p.trm_on = mixer.trm_on;
  return p;
}

void setBinauralSourceMutes(HrtfParams& params, const ProjectState& live) {
  const int count =
      std::clamp(static_cast<int>(live.measurement.nchan_spk), 0, static_cast<int>(DSP_MAX_CHANNELS));
  for (int i = 0; i < count; ++i) {
    const bool included = live.main.spk_include >> i & 1u;
    // An included loudspeaker with a trim of -20 sounds, one at -20.5 is muted; an excluded one is
    // muted whatever its trim.
    params.mute[i] = included && live.dsp.gain_trim[i] > -20.1f ? 0 : 1;
  }
}

void setBinauralPlaybackSettings(HrtfParams& params, const NoiseSettings& noise) {
  const int s = std::clamp(static_cast<int>(noise.auralization_select), 0, PROJECT_PRESETS - 1);
  int32_t& flags = params.flags;
  params.ref_head_width = noise.mic_LR_dist[s];
  // The branches below only add these bits, so they are cleared first; otherwise an earlier
  // preset's choice would stay on.
  flags &= ~(KV_HRTF_REF_HEAD | KV_HRTF_NO_SHADOW | KV_HRTF_ENERGY_NORM);
  // With the same microphone for both ears the three bits stay clear, even with brir set. With two
  // microphones brir takes precedence over bypass_hrtf and also zeroes the head width taken above.
  if (noise.mic_L[s] != noise.mic_R[s]) {
    flags |= KV_HRTF_REF_HEAD;
    if (noise.brir[s]) {
      flags |= KV_HRTF_NO_SHADOW;
      if (noise.brir_nrm) flags |= KV_HRTF_ENERGY_NORM;
      params.ref_head_width = 0.0f;
    } else if (noise.bypass_hrtf) {
      flags |= KV_HRTF_NO_SHADOW;
    }
  }

  setFlag(flags, KV_HRTF_PANNING, noise.bypass_hrtf != 0);
  setFlag(flags, KV_HRTF_CUES_OFF, noise.hrtf_eq == 0);
  setFlag(flags, KV_HRTF_HEADPHONE_EQ, noise.hp_eq != 0);
  params.eq_low_hz = noise.hp_eq_ls_Hz;
  params.eq_low_db = noise.hp_eq_ls_dB;
  params.eq_high_hz = noise.hp_eq_hs_Hz;
  params.eq_high_db = noise.hp_eq_hs_dB;

  setBinauralSubwoofers(params, noise);
}

void setBinauralSubwoofers(HrtfParams& params, const NoiseSettings& noise) {
  int32_t& flags = params.flags;
  // The second woofer needs the first: with binaural_sub_on at 0 both woofer bits go, whatever
  // binaural_sub2_on says, while the compressor and limiter bits keep their state.
  if (noise.binaural_sub_on) {
    flags |= KV_HRTF_WOOFER1 | KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT;
    setFlag(flags, KV_HRTF_WOOFER2, noise.binaural_sub2_on != 0);
  } else {
    flags &= ~(KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2);
  }

  // Both sets of values are written even when the woofers are off; the flags alone decide their
  // use.
  setWoofer(params, 0, noise.binaural_sub_dB, noise.binaural_sub_ms, noise.binaural_sub_ext_dB,
            noise.binaural_sub_Hz, noise.binaural_sub_Cthr_dB, noise.binaural_sub_Cratio,
            noise.binaural_sub_Lthr_dB);
  setWoofer(params, 1, noise.binaural_sub2_dB, noise.binaural_sub2_ms, noise.binaural_sub2_ext_dB,
            noise.binaural_sub2_Hz, noise.binaural_sub2_Cthr_dB, noise.binaural_sub2_Cratio,
            noise.binaural_sub2_Lthr_dB);
}

bool applyPendingRendererUpdate(LatestValue<HrtfParams>& updates, HrtfConfig& renderer) {
  if (!updates.take()) return false;
  kv_hrtf_update_geometry(&updates.current(), &renderer);
  return true;
}
