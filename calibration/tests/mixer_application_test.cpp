// Applying the mixer record: the room levels, the upmix engine and the
// binaural-playback renderer, which may be processing on the audio thread
// and so take their new parameters there; and the link groups of a record.

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "auralization_params.h"
#include "controller_rig.h"
#include "room_levels.h"
#include "stereo_upmix_engine.h"

namespace {

// Checks that mixer and main settings reach the upmix engine, the binaural renderer, the live
// record and the link groups. applyMixerSettings updates the live record and leaves the renderer's
// new parameters pending; applyPendingRendererUpdate, called as the audio callback would, then
// moves them into the renderer's config. Tests therefore call audioBlock between a change and a
// check of the renderer. The upmix handle sits in the shared controller state and is taken out
// before the engine is closed.
class MixerApplication : public ControllerRig {
 protected:
  MixerApplication() { recordChanges = true; }
};

TEST_F(MixerApplication, TheUpmixEngineTakesTheMixerValuesBeforeItsNextFrame) {
  takeProject();
  DspParams d = live().dsp;
  d.apply_kestrova = 1;
  d.depth = 0.4f;
  d.immersion = 0.6f;
  d.immersion_high = 0.3f;
  d.immersion_size = 0.7f;
  d.clarity = 0.5f;
  d.clarity_tuning = 1;
  d.trm_on = 1;
  d.hp_immersive_on_gain = -3.0f;
  d.center = 0.9f;  // not the engine's
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
    d.er_ms[b] = 20.0f + 5 * b;
    d.r_gain_dB[b] = -2.0f - b;
    d.r_rt60_ms[b] = 400.0f + 100 * b;
  }

  for (int32_t monoUpmix : {0, 1}) {
    SCOPED_TRACE(monoUpmix);
    d.mono_upmix = monoUpmix;
    M2nHandle* engine = openStereoEngine();
    state().depthImmersionHandle = engine;
    delegate->applyMixerSettings(d, false);

    // The Part's fields over the engine's defaults, set before any frame.
    M2nParams expected;
    // Starting from the defaults makes the comparison also catch a field the mixer should have
    // left alone.
    m2n_default_params(nullptr, &expected);
    expected.enable = 1;
    expected.depth = 0.4f;
    expected.immersion = 0.6f;
    expected.immersion_high = 0.3f;
    expected.immersion_size = 0.7f;
    expected.clarity = 0.5f;
    // The two switches are opposites: mono_upmix 1 gives stereo_upmix 0, and 0 gives 1.
    expected.stereo_upmix = monoUpmix ? 0 : 1;
    expected.clarity_tuning = 1;
    std::memcpy(expected.er_ms, d.er_ms, sizeof expected.er_ms);
    std::memcpy(expected.r_gain_dB, d.r_gain_dB, sizeof expected.r_gain_dB);
    std::memcpy(expected.r_rt60_ms, d.r_rt60_ms, sizeof expected.r_rt60_ms);
    expected.output_gain_dB = -3.0f;
    expected.trm_on = 1;
    expectPlaysAsGiven(engine, expected);
    // The exchange empties the shared handle before the engine is closed, so the state never keeps
    // a closed handle and the next turn can put in its own.
    m2n_close(state().depthImmersionHandle.exchange(nullptr));
  }
}

class BinauralPlayback : public MixerApplication {
 protected:
  void SetUp() override {
    MixerApplication::SetUp();
    takeProject();
    HrtfParams& p = state().binauralPlaybackParams;
    // The defaults would overwrite the fields below if they came later.
    kv_hrtf_default_params(&p);
    p.fs = 48000.0f;
    p.block = 2048;
    p.channels = loudspeakers;
    // Added to the default flags; no project setting below names it, yet it must still be there
    // after an update.
    p.flags |= KV_HRTF_FRACTIONAL;
    HrtfRenderer& r = state().binauralPlaybackRenderer;
    ASSERT_EQ(kv_hrtf_init(&r.config, &r.state, &p), 0);
    state().binauralPlaybackReady = true;

    ProjectState& s = live();
    s.main.spk_include = 0b10111;
    s.dsp.gain_trim[0] = -20.0f;
    // Just under the -20 dB at which loudspeaker 0 still plays, so this one counts as off.
    s.dsp.gain_trim[1] = -20.1f;
    NoiseSettings& n = s.noise;
    n.auralization_select = 2;
    n.mic_L[2] = 0;
    n.mic_R[2] = 1;
    n.mic_LR_dist[2] = 180.0f;
    n.brir[2] = 1;
    n.brir_nrm = 1;
    n.bypass_hrtf = 1;
    n.hrtf_eq = 0;
    n.hp_eq = 1;
    n.binaural_sub_on = 1;
    n.binaural_sub_Hz = 80.0f;
  }
  // What the audio callback does before its next block.
  bool audioBlock() {
    // True when an update was waiting and has been taken into config; a second call without a new
    // change gives false.
    return applyPendingRendererUpdate(state().binauralPlaybackUpdates,
                                      state().binauralPlaybackRenderer.config);
  }
  const HrtfConfig& renderer() { return state().binauralPlaybackRenderer.config; }
};

TEST_F(BinauralPlayback, TheRendererTakesSourcesAndSwitchesAtItsNextBlock) {
  delegate->applyMixerSettings(live().dsp, false);
  for (int i = 0; i < loudspeakers; ++i)
    EXPECT_EQ(renderer().mute[i], 0) << "untouched until the audio thread";
  ASSERT_TRUE(audioBlock());
  // Loudspeaker 1 is muted by its -20.1 dB trim and 3 by its missing include bit; 0 plays at
  // exactly -20 dB.
  const int32_t expectedMute[loudspeakers] = {0, 1, 0, 1, 0};
  for (int i = 0; i < loudspeakers; ++i) EXPECT_EQ(renderer().mute[i], expectedMute[i]) << i;
  const int32_t on = KV_HRTF_PANNING | KV_HRTF_REF_HEAD | KV_HRTF_NO_SHADOW | KV_HRTF_CUES_OFF |
                     KV_HRTF_HEADPHONE_EQ | KV_HRTF_ENERGY_NORM | KV_HRTF_WOOFER1 | KV_HRTF_WOOFER_COMP |
                     KV_HRTF_WOOFER_LIMIT | KV_HRTF_FRACTIONAL;
  EXPECT_EQ(renderer().flags, on);
  EXPECT_EQ(state().binauralPlaybackParams.ref_head_width, 0.0f);
  EXPECT_EQ(state().binauralPlaybackParams.woofer_xover_hz[0], 80);
  EXPECT_FALSE(audioBlock()) << "nothing new";

  live().noise.binaural_sub_on = 0;
  delegate->applyMixerSettings(live().dsp, false);
  ASSERT_TRUE(audioBlock());
  // Switching the subwoofer off clears WOOFER1, while WOOFER_COMP and WOOFER_LIMIT stay set.
  EXPECT_EQ(
      renderer().flags & (KV_HRTF_WOOFER1 | KV_HRTF_WOOFER2 | KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT),
      KV_HRTF_WOOFER_COMP | KV_HRTF_WOOFER_LIMIT);
}

TEST_F(BinauralPlayback, IncludingALoudspeakerAgainUnmutesItUnlessItsOutputIsOff) {
  MainSettings block = live().main;
  block.spk_include = 0b11111;
  delegate->setMainSettings(block);
  ASSERT_TRUE(audioBlock());
  // Loudspeaker 3 plays once its bit is set, but 1 stays muted because its trim is still -20.1 dB.
  const int32_t expectedMute[loudspeakers] = {0, 1, 0, 0, 0};
  for (int i = 0; i < loudspeakers; ++i) EXPECT_EQ(renderer().mute[i], expectedMute[i]) << i;
}

TEST_F(BinauralPlayback, UpdatesReachEnginesThatKeepProcessing) {
  M2nHandle* engine = openStereoEngine();
  state().depthImmersionHandle = engine;
  std::atomic<bool> stop{false};
  // Plays the part of the audio thread. While it runs, the test thread reaches the renderer's
  // config only through the pending updates, and it reads the config again only after the join.
  std::thread audio([&] {
    HrtfRenderer& r = state().binauralPlaybackRenderer;
    std::vector<float> channels(loudspeakers * 2048), ears(4 * 2048);
    std::vector<float*> in, out;
    for (int c = 0; c < loudspeakers; ++c) in.push_back(&channels[c * 2048]);
    for (int e = 0; e < 4; ++e) out.push_back(&ears[e * 2048]);
    std::vector<float> frame(512);
    const float* upmixIn[2] = {frame.data(), frame.data()};
    float* upmixOut[2] = {frame.data(), frame.data()};
    while (!stop) {
      applyPendingRendererUpdate(state().binauralPlaybackUpdates, r.config);
      kv_hrtf_process(&r.config, &r.state, in.data(), out.data());
      m2n_process(engine, upmixIn, upmixOut);
    }
    // A change can arrive after the loop's last look but before stop is seen; this extra call
    // picks it up, so the check below can count on the final values.
    applyPendingRendererUpdate(state().binauralPlaybackUpdates, r.config);  // the block after the last change
  });
  for (int n = 0; n < 50; ++n) {
    // The last turn, n = 49, is odd and sets -30 dB, which is under the mute limit.
    live().dsp.gain_trim[2] = n % 2 ? -30.0f : 0.0f;
    live().dsp.depth = 0.02f * n;
    delegate->applyMixerSettings(live().dsp, false);
  }
  stop = true;
  audio.join();
  EXPECT_EQ(renderer().mute[2], 1) << "the last update: loudspeaker 2 off";
  m2n_close(state().depthImmersionHandle.exchange(nullptr));
}

TEST_F(MixerApplication, TheRecordBecomesLiveWithItsRoomLevels) {
  takeProject();
  DspParams d = live().dsp;
  d.er_ms[0] = 80.0f;
  d.r_gain_dB[0] = -6.0f;
  delegate->applyMixerSettings(d, false);
  EXPECT_EQ(std::memcmp(&live().dsp, &d, sizeof d), 0);
  float expected[DSP_CLARITY_BANDS];
  computeRoomLevelsDb(d, 48000.0f, expected);
  for (int b = 0; b < DSP_CLARITY_BANDS; ++b) EXPECT_EQ(delegate->roomLevelDb(b), expected[b]);
  // The second argument decides whether the clarity view is marked: false leaves it, true marks
  // it.
  EXPECT_FALSE(delegate->analysisViewDirty(AnalysisTabs::clarity));
  EXPECT_TRUE(changes.types.empty()) << "callers notify";
  delegate->applyMixerSettings(live().dsp, true);
  EXPECT_TRUE(delegate->analysisViewDirty(AnalysisTabs::clarity));
}

TEST_F(MixerApplication, LinkDetectionUsesTheLiveCountsForEveryRecord) {
  takeProject();
  const EqCell bell{5, 1000.0f, 3.0f, 1.0f};
  DspParams& preset = live().presets[2];
  // A count of 20 would let cell 12 in, so its group staying 0 shows that the live count is used.
  preset.neq = 20;
  for (int ch : {0, 3}) {
    preset.eq_cells[ch][2] = bell;
    preset.eq_cells[ch][12] = bell;  // beyond the live neq of 10
    live().dsp.eq_cells[ch][5] = bell;
  }
  preset.eq_cells[5][2] = bell;  // beyond the live loudspeakers
  // Record numbers start at 1 for the presets, so 3 means presets[2]; 0 means the live record.
  delegate->detectLinkedEqBands(3);
  EXPECT_EQ(preset.eq_grps[0][2], 1);
  EXPECT_EQ(preset.eq_grps[3][2], 1);
  EXPECT_EQ(preset.eq_grps[0][12], 0);
  EXPECT_EQ(preset.eq_grps[5][2], 0);
  EXPECT_EQ(live().dsp.eq_grps[0][5], 0) << "only the chosen record";

  delegate->detectLinkedEqBands(0);
  EXPECT_EQ(live().dsp.eq_grps[0][5], 1);
  EXPECT_EQ(live().dsp.eq_grps[3][5], 1);
  delegate->detectLinkedEqBands(11);  // no such record: nothing
}

}  // namespace
