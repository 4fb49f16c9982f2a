// The binaural responses of the headphone auralization and the binaural-
// playback renderer, from a measurement of known impulse responses.

#include <numeric>

#include "binaural_responses.h"
#include "responses_rig.h"

namespace {

// The tests run the controller's binaural calculations on a measurement whose responses are known
// and read the results straight from the program state. For the headphone auralization, the
// results lie in one buffer cut into slots of this length, one for each input, part and ear;
// buffers are filled with ones beforehand where it matters whether they were written. The playback
// renderer is tested by its set-up, one processed block, a second set-up and its release.
constexpr size_t kSlot = CAL_RESPONSE_SLOT_SAMPLES;

class AuralizationResponses : public ResponsesRig {
 protected:
  // Virtual headphones with tracking and equalisation on are the common start; a test switches off
  // what it wants to see without.
  void SetUp() override {
    measure();
    live().noise.mode = 1;
    live().noise.tracking = 1;
    live().noise.hrtf_eq = 1;
  }

  // Points into the shared buffer, so the next calculation changes what it shows; copyOf() keeps
  // the samples for a later comparison.
  const float* response(int input, int part, int ear) {
    return programState().auralizationResponses.data() + auralizationSlot(input, part, ear) * kSlot;
  }
  std::vector<float> copyOf(int input, int part, int ear) {
    const float* r = response(input, part, ear);
    return {r, r + kSlot};
  }
  // Compares with exact zero, not with a threshold, so the slot must have been cleared or never
  // received any signal.
  bool silent(int input, int part, int ear) {
    const float* r = response(input, part, ear);
    return std::all_of(r, r + kSlot, [](float v) { return v == 0.0f; });
  }
  // The processed left-ear-microphone responses, one per included loudspeaker.
  std::vector<std::vector<float>> leftEarResponses() {
    // The curves come as pointers with a common length, so the samples are copied out before the
    // auralization is computed.
    const Curves c = timePlot(2);
    std::vector<std::vector<float>> responses;
    for (int i = 0; i < c.count; ++i) responses.emplace_back(c.curves[i], c.curves[i] + c.length);
    return responses;
  }
};

// With the renderer bypassed, a loudspeaker to the left (azimuth 30) plays
// on the left ear alone and one to the right (-30) on the right ear alone,
// each its response unchanged.
TEST_F(AuralizationResponses, EachInputRendersTheLoudspeakersOfItsMask) {
  live().noise.bypass_hrtf = 1;
  live().dsp.spk_L = 1u << 2;  // FC, placed at 30 degrees
  live().dsp.spk_R = 1u << 0;  // FL, at -30 degrees
  const std::vector<std::vector<float>> responses = leftEarResponses();
  // The indexing below needs all four; index 0 is FL and index 2 is FC.
  ASSERT_EQ(responses.size(), 4u);
  const size_t length = responses[0].size();

  ASSERT_TRUE(delegate->prepareAuralizationResponses());
  EXPECT_EQ(programState().auralizationResponses.size(), AURALIZATION_RESPONSES * kSlot);
  EXPECT_FALSE(programState().auralizationGate.updating());
  // Each of the two parts is expected to hold the whole response, so the same checks run for both.
  for (int part = 0; part < 2; ++part) {
    SCOPED_TRACE(part);
    const std::vector<float> leftInput = copyOf(0, part, 0);
    const std::vector<float> rightInput = copyOf(1, part, 1);
    EXPECT_TRUE(std::equal(responses[2].begin(), responses[2].end(), leftInput.begin()));
    EXPECT_TRUE(std::equal(responses[0].begin(), responses[0].end(), rightInput.begin()));
    // The response is shorter than its slot, and the rest must be filled with zeros.
    EXPECT_TRUE(std::all_of(leftInput.begin() + length, leftInput.end(), [](float v) { return v == 0.0f; }));
    EXPECT_TRUE(silent(0, part, 1));
    EXPECT_TRUE(silent(1, part, 0));
  }
}

TEST_F(AuralizationResponses, EmptyMasksGiveSilence) {
  // Ones in the buffer make the silence meaningful: the calculation has to write zeros even though
  // no loudspeaker plays.
  std::fill(programState().auralizationResponses.begin(), programState().auralizationResponses.end(), 1.0f);
  live().dsp.spk_L = live().dsp.spk_R = 0;
  ASSERT_TRUE(delegate->prepareAuralizationResponses());
  // The running number is split into input, part and ear: 5 gives input 1, part 0, ear 1.
  for (int i = 0; i < AURALIZATION_RESPONSES; ++i) EXPECT_TRUE(silent(i / 4, i / 2 % 2, i % 2)) << i;
}

TEST_F(AuralizationResponses, WithoutTrackingPartOneIsTheSumAndPartTwoSilent) {
  live().dsp.spk_L = 0b0101;
  live().dsp.spk_R = 0b1010;
  ASSERT_TRUE(delegate->prepareAuralizationResponses());
  std::vector<std::vector<float>> tracked;
  // Copied before tracking is switched off, since the second calculation writes to the same
  // buffer. The split of i has to follow the order of auralizationSlot(), which is used to look
  // the copies up again.
  for (int i = 0; i < AURALIZATION_RESPONSES; ++i) tracked.push_back(copyOf(i / 4, i / 2 % 2, i % 2));
  // If both parts were equal, the sum tested below could not be told from one part doubled.
  EXPECT_NE(tracked[auralizationSlot(0, 0, 0)], tracked[auralizationSlot(0, 1, 0)]);

  live().noise.tracking = 0;
  ASSERT_TRUE(delegate->prepareAuralizationResponses());
  for (int input = 0; input < 2; ++input) {
    for (int ear = 0; ear < 2; ++ear) {
      const float* one = response(input, 0, ear);
      const std::vector<float>& a = tracked[auralizationSlot(input, 0, ear)];
      const std::vector<float>& b = tracked[auralizationSlot(input, 1, ear)];
      // The small tolerance allows for rounding, as the sum is formed in another order of steps.
      for (size_t i = 0; i < kSlot; ++i) ASSERT_NEAR(one[i], a[i] + b[i], 1e-6f) << i;
      EXPECT_TRUE(silent(input, 1, ear));
    }
  }
}

// Two microphones: each ear is rendered from its own. FC arrives inverted at
// the second position only.
TEST_F(AuralizationResponses, TwoMicrophonesRenderEachEarFromItsOwn) {
  live().noise.mic_L[0] = 0;
  live().noise.mic_R[0] = 1;
  live().noise.mic_LR_dist[0] = 170.0f;
  live().dsp.spk_L = 1u << 2;
  ASSERT_TRUE(delegate->prepareAuralizationResponses());
  // Only the sign at the peak is tested: FC is upright at the left ear's microphone and inverted
  // at the right ear's.
  const float* left = response(0, 0, 0);
  const float* right = response(0, 0, 1);
  EXPECT_GT(left[peakIndex(left, kSlot)], 0.0f);
  EXPECT_LT(right[peakIndex(right, kSlot)], 0.0f);
}

TEST_F(AuralizationResponses, OnlyVirtualHeadphonesComputeThem) {
  std::fill(programState().auralizationResponses.begin(), programState().auralizationResponses.end(), 1.0f);
  live().noise.mode = 0;
  // The mask names loudspeakers, so it is the mode that keeps the calculation from running. It
  // still reports success, and the first sample is still the 1 from the fill.
  live().dsp.spk_L = 0xf;
  EXPECT_TRUE(delegate->computeBinauralResponses(1));
  EXPECT_FALSE(silent(0, 0, 0));
  EXPECT_EQ(response(0, 0, 0)[0], 1.0f);
}

// A renderer that cannot be set up (here: no usable sample rate) refuses
// the auralization with one alert instead of ending the program.
TEST_F(AuralizationResponses, ARendererThatCannotBeSetUpRefusesWithAnAlert) {
  live().dsp.spk_L = 0b0011;
  live().measurement.sfreq_Hz = 0.0f;
  ui->expectAlert("ERROR!", "*", "OK");
  EXPECT_FALSE(delegate->prepareAuralizationResponses());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  // The refusal must also end the update it began on the gate.
  EXPECT_FALSE(programState().auralizationGate.updating());
}

// ==== Binaural playback

class BinauralPlaybackRenderer : public ResponsesRig {
 protected:
  // Only the project is set up here. The measurement is left to each test, because the first one
  // needs a project without data.
  void SetUp() override {
    setUpProject();
    live().noise.mode = 2;
    live().noise.save_binaural = 1;
  }
};

TEST_F(BinauralPlaybackRenderer, WithoutMeasurementDataNothingIsEnabled) {
  delegate->prepareBinauralPlayback();
  EXPECT_FALSE(programState().binauralPlaybackReady.load());
  EXPECT_TRUE(programState().binauralPlaybackBlock.empty());
}

TEST_F(BinauralPlaybackRenderer, SetsUpTheRendererWithEachLoudspeakersRoom) {
  measure();
  live().noise.mode = 2;
  live().noise.save_binaural = 1;
  live().dsp.apply_bm = 1;
  // Bass management and a partial loudspeaker selection are switched on to show that the set-up
  // covers all channels regardless, and that it leaves the project byte for byte as it was.
  live().main.spk_include = 0b0101;
  const ProjectState before = live();

  delegate->prepareBinauralPlayback();
  CALProgramState& state = programState();
  ASSERT_TRUE(state.binauralPlaybackReady.load());
  EXPECT_EQ(state.binauralPlaybackBlock.size(), kSpeakers * 2048u);
  EXPECT_EQ(state.binauralChannelBlocks.size(), kSpeakers * 2048u);
  const HrtfParams& params = state.binauralPlaybackParams;
  EXPECT_EQ(params.channels, kSpeakers);
  EXPECT_EQ(params.block, 2048);
  // 205 ms at 48 samples per millisecond are 9840 samples.
  EXPECT_EQ(params.rir_len, 9840);  // -5 to 200 ms
  // The parameters that are kept no longer point to any responses once the renderer is set up.
  EXPECT_EQ(params.rir_left[0], nullptr);
  EXPECT_EQ(live().dsp.apply_bm, 1);
  EXPECT_EQ(live().main.spk_include, 0b0101u);
  EXPECT_EQ(std::memcmp(&before, &live(), sizeof before), 0);

  // An impulse on FC comes out as its room at the ears.
  std::vector<std::vector<float>> channels(kSpeakers, std::vector<float>(2048, 0.0f));
  // Channel 2 is FC; the others stay silent.
  channels[2][0] = 1.0f;
  std::vector<float> ears(4 * 2048, 0.0f);
  float* in[kSpeakers];
  for (int k = 0; k < kSpeakers; ++k) in[k] = channels[k].data();
  float* out[4] = {ears.data(), ears.data() + 2048, ears.data() + 4096, ears.data() + 6144};
  kv_hrtf_process(&state.binauralPlaybackRenderer.config, &state.binauralPlaybackRenderer.state, in, out);
  // The sum of squares over the first 4096 samples, which are the first two of the four output
  // blocks.
  const double energy = std::inner_product(ears.begin(), ears.begin() + 4096, ears.begin(), 0.0);
  EXPECT_GT(energy, 1e-3);

  // Again while set up: the same renderer and blocks take the new responses.
  const float* block = state.binauralPlaybackBlock.data();
  // A shorter window gives other responses. The unchanged block address shows that the buffer was
  // not allocated anew.
  live().noise.auralization_ir_stop_ms = 150.0f;
  delegate->prepareBinauralPlayback();
  EXPECT_TRUE(state.binauralPlaybackReady.load());
  EXPECT_EQ(state.binauralPlaybackBlock.data(), block);
  EXPECT_FALSE(state.binauralPlaybackGate.updating());

  delegate->freeDepthImmersion();
  EXPECT_FALSE(state.binauralPlaybackReady.load());
  EXPECT_TRUE(state.binauralPlaybackBlock.empty());
  EXPECT_TRUE(state.binauralChannelBlocks.empty());
  // Releasing a second time, with nothing set up, must have no effect.
  delegate->freeDepthImmersion();
  EXPECT_FALSE(state.binauralPlaybackReady.load());
}

TEST_F(BinauralPlaybackRenderer, OnlyStereoPlaybackWithBinauralSavingSetsItUp) {
  measure();
  // Each pair misses one condition: another mode with saving on, or stereo playback with saving
  // off.
  for (auto [mode, save] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{0, 1}}) {
    live().noise.mode = mode;
    live().noise.save_binaural = save;
    delegate->prepareBinauralPlayback();
    EXPECT_FALSE(programState().binauralPlaybackReady.load()) << mode << save;
  }
}

}  // namespace
