/*
 * Checks how project settings become parameters of the upmix engine and the binaural renderer, and
 * how new parameters reach a running renderer. The binaural setters write into an existing
 * HrtfParams, so several cases start with mutes or flags already present to show which are
 * replaced and which survive. Expected flags are compared as bit masks, either whole or limited to
 * the bits under test. The last test depends on its order: set up the renderer, publish, apply,
 * free.
 */
#include "auralization_params.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The float fields get values that differ from one another, so a value copied into the wrong field
// shows up.
TEST(AuralizationParams, UpmixEngineTakesTheMixerValuesOverItsDefaults) {
  DspParams d{};
  d.apply_kestrova = 1;
  d.depth = 0.2f;
  d.immersion = 0.3f;
  d.immersion_high = 0.4f;
  d.immersion_size = 0.6f;
  d.clarity = 0.7f;
  d.center = 0.9f;
  d.center_gain_dB = -4.0f;
  d.lfe_gain_dB = -7.0f;
  d.clarity_tuning = 1;
  d.trm_on = 1;
  d.hp_immersive_on_gain = -6.0f;
  // Entry b is b times a factor that differs per table, so one checked entry proves both table and
  // index: er_ms[3] must be 10 * 3 = 30.
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
    d.er_ms[b] = 10.0f * b;
    d.r_gain_dB[b] = -1.0f * b;
    d.r_rt60_ms[b] = 100.0f * b;
  }
  M2nParams defaults;
  // The values to compare with come from the engine itself, so they follow any change of its
  // defaults.
  m2n_default_params(nullptr, &defaults);
  M2nParams p = upmixParamsFor(d);
  EXPECT_EQ(p.enable, 1);
  EXPECT_EQ(p.depth, 0.2f);
  EXPECT_EQ(p.immersion, 0.3f);
  EXPECT_EQ(p.immersion_high, 0.4f);
  EXPECT_EQ(p.immersion_size, 0.6f);
  EXPECT_EQ(p.clarity, 0.7f);
  EXPECT_EQ(p.stereo_upmix, 1);
  EXPECT_EQ(p.clarity_tuning, 1);
  EXPECT_EQ(p.trm_on, 1);
  EXPECT_EQ(p.output_gain_dB, -6.0f);
  EXPECT_EQ(p.er_ms[3], 30.0f);
  EXPECT_EQ(p.r_gain_dB[2], -2.0f);
  EXPECT_EQ(p.r_rt60_ms[1], 100.0f);
  // Not passed: the centre values and the LFE gain keep the defaults.
  EXPECT_EQ(p.center, defaults.center);
  EXPECT_EQ(p.center_gain_dB, defaults.center_gain_dB);
  EXPECT_EQ(p.lfe_gain_dB, defaults.lfe_gain_dB);
  // stereo_upmix is the opposite of mono_upmix: it was 1 above while mono_upmix was 0.
  d.mono_upmix = 1;
  EXPECT_EQ(upmixParamsFor(d).stereo_upmix, 0);
}

// The off gain lies at -20 dB and still plays: source 0 at -20.0 is heard, source 1 at -20.1 is
// muted. Source 2 is muted because bit 2 of 0b1011 is clear, source 3 by its gain although it is
// included.
TEST(AuralizationParams, SourcesPlayWhenIncludedAndAboveTheOffGain) {
  auto live = std::make_unique<ProjectState>();
  live->measurement.nchan_spk = 4;
  live->main.spk_include = 0b1011;
  live->dsp.gain_trim[0] = -20.0f;
  live->dsp.gain_trim[1] = -20.1f;
  live->dsp.gain_trim[3] = -25.0f;
  HrtfParams p{};
  p.mute[4] = 7;  // beyond the loudspeakers: kept
  setBinauralSourceMutes(p, *live);
  EXPECT_EQ(p.mute[0], 0);
  EXPECT_EQ(p.mute[1], 1);
  EXPECT_EQ(p.mute[2], 1);  // not included
  EXPECT_EQ(p.mute[3], 1);
  EXPECT_EQ(p.mute[4], 7);
}

// One row of settings with the outcome: bits in set must be on afterwards and bits in clear off.
// In each row below, the two together cover the three flags under test.
struct FlagCase {
  const char* label;
  int micL, micR, brir, brirNrm, bypass;
  int32_t set, clear;
  float distance;
};

// Equal microphones clear all three flags, even with a room response. Different ones set
// KV_HRTF_REF_HEAD; KV_HRTF_NO_SHADOW is added by a room response or the bypass, and
// KV_HRTF_ENERGY_NORM only by a room response with brir_nrm on. The head width is the microphone
// distance, except for two microphones with a room response, where it is 0.
TEST(AuralizationParams, MicrophoneAndRoomResponseRulesSetTheFlags) {
  const int32_t ruled = KV_HRTF_REF_HEAD | KV_HRTF_NO_SHADOW | KV_HRTF_ENERGY_NORM;
  const FlagCase cases[] = {
      {"one microphone", 2, 2, 1, 1, 0, 0, ruled, 150.0f},
      {"two microphones", 1, 2, 0, 1, 0, KV_HRTF_REF_HEAD, KV_HRTF_NO_SHADOW | KV_HRTF_ENERGY_NORM, 150.0f},
      {"two microphones, bypass", 1, 2, 0, 0, 1, KV_HRTF_REF_HEAD | KV_HRTF_NO_SHADOW, KV_HRTF_ENERGY_NORM,
       150.0f},
      {"room response", 1, 2, 1, 0, 0, KV_HRTF_REF_HEAD | KV_HRTF_NO_SHADOW, KV_HRTF_ENERGY_NORM, 0.0f},
      {"room response, normalised", 1, 2, 1, 1, 0, ruled, 0, 0.0f},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.label);
    auto noise = std::make_unique<NoiseSettings>();
    // Only entry 6 of the per-selection arrays is filled, so the expected distance of 150 shows
    // that the selected entry is read.
    noise->auralization_select = 6;
    noise->mic_L[6] = c.micL;
    noise->mic_R[6] = c.micR;
    noise->brir[6] = c.brir;
    noise->brir_nrm = c.brirNrm;
    noise->bypass_hrtf = c.bypass;
    noise->mic_LR_dist[6] = 150.0f;
    noise->hrtf_eq = 1;
    // Each row runs once from no flags and once from all three, which proves that the rules clear
    // bits as well as set them.
    for (int32_t before : {0, ruled}) {
      HrtfParams p{};
      p.flags = before;
      setBinauralPlaybackSettings(p, *noise);
      EXPECT_EQ(p.flags & c.set, c.set);
      EXPECT_EQ(p.flags & c.clear, 0);
      EXPECT_EQ(p.ref_head_width, c.distance);
    }
  }
}

TEST(AuralizationParams, PageSwitchesAndSubwoofers) {
  auto noise = std::make_unique<NoiseSettings>();
  noise->bypass_hrtf = 1;
  noise->hrtf_eq = 0;
  noise->hp_eq = 1;
  noise->hp_eq_ls_Hz = 105.0f;
  noise->hp_eq_ls_dB = -4.0f;
  noise->hp_eq_hs_Hz = 2500.0f;
  noise->hp_eq_hs_dB = 1.8f;
  noise->binaural_sub_on = 1;
  noise->binaural_sub2_on = 1;
  noise->binaural_sub_Hz = 79.9f;
  noise->binaural_sub2_Hz = 120.5f;
  noise->binaural_sub_dB = -3.0f;
  noise->binaural_sub2_ms = 2.5f;
  noise->binaural_sub_Cratio = 4.0f;
  noise->binaural_sub2_Lthr_dB = -1.0f;
  HrtfParams p{};
  // These two flags do not belong to the page's switches and have to come through each call
  // unchanged.
  p.flags = KV_HRTF_ROOM | KV_HRTF_FRACTIONAL;
  setBinauralPlaybackSettings(p, *noise);
  const int32_t on = KV_HRTF_PANNING | KV_HRTF_CUES_OFF | KV_HRTF_HEADPHONE_EQ | KV_HRTF_WOOFER1 |
                     KV_HRTF_WOOFER2 | KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT;
  EXPECT_EQ(p.flags, on | KV_HRTF_ROOM | KV_HRTF_FRACTIONAL);
  EXPECT_EQ(p.eq_low_hz, 105.0f);
  EXPECT_EQ(p.eq_high_db, 1.8f);
  // Crossover frequencies are stored as whole Hz with the fraction dropped, not rounded: 79.9
  // gives 79.
  EXPECT_EQ(p.woofer_xover_hz[0], 79);
  EXPECT_EQ(p.woofer_xover_hz[1], 120);
  EXPECT_EQ(p.woofer_sum_db[0], -3.0f);
  EXPECT_EQ(p.woofer_delay_ms[1], 2.5f);
  EXPECT_EQ(p.woofer_comp_ratio[0], 4.0f);
  EXPECT_EQ(p.woofer_limit_threshold_db[1], -1.0f);

  // The first subwoofer switch governs both. With the second off, KV_HRTF_WOOFER1 remains; with
  // the first off, both woofer flags go although the second is on, while the compressor and
  // limiter flags stay.
  noise->binaural_sub2_on = 0;
  setBinauralPlaybackSettings(p, *noise);
  EXPECT_EQ(p.flags & (KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2), KV_HRTF_WOOFER1);
  noise->binaural_sub2_on = 1;
  noise->binaural_sub_on = 0;
  setBinauralPlaybackSettings(p, *noise);
  EXPECT_EQ(p.flags & (KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2), 0);
  EXPECT_EQ(p.flags & (KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT),
            KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT);
  // The three page switches are now the reverse of the start, so the flags they had turned on must
  // be cleared from the same p.
  noise->bypass_hrtf = 0;
  noise->hrtf_eq = 1;
  noise->hp_eq = 0;
  setBinauralPlaybackSettings(p, *noise);
  EXPECT_EQ(p.flags & (KV_HRTF_PANNING | KV_HRTF_CUES_OFF | KV_HRTF_HEADPHONE_EQ), 0);
}

// An update is handed over once: applying returns false while nothing is pending, true for the
// newest publication, and false again afterwards.
TEST(LatestValueHandoff, RendererUpdateAppliesTheNewestParameters) {
  auto renderer = std::make_unique<HrtfConfig>();
  auto state = std::make_unique<HrtfState>();
  auto updates = std::make_unique<LatestValue<HrtfParams>>();
  HrtfParams p;
  kv_hrtf_default_params(&p);
  p.fs = 48000.0f;
  p.block = 512;
  p.channels = 2;
  ASSERT_EQ(kv_hrtf_init(renderer.get(), state.get(), &p), 0);
  EXPECT_FALSE(applyPendingRendererUpdate(*updates, *renderer));

  p.mute[1] = 1;
  p.flags |= KV_HRTF_CUES_OFF;
  updates->publish(p);
  p.mute[0] = 1;  // a later publication replaces the first
  // p still carries the earlier mute and flag, so this publication holds all three changes and
  // none is lost when it replaces the first.
  updates->publish(p);
  EXPECT_EQ(renderer->mute[1], 0);  // nothing reaches the renderer before the callback takes it
  EXPECT_TRUE(applyPendingRendererUpdate(*updates, *renderer));
  EXPECT_EQ(renderer->mute[0], 1);
  EXPECT_EQ(renderer->mute[1], 1);
  EXPECT_EQ(renderer->flags & KV_HRTF_CUES_OFF, KV_HRTF_CUES_OFF);
  EXPECT_FALSE(applyPendingRendererUpdate(*updates, *renderer));
  kv_hrtf_free(renderer.get(), state.get());
}

}  // namespace
