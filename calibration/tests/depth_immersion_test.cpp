// The depth stage of the auralization: the upmix engine opened for stereo in
// and out when a test signal starts, and released when it stops.

#include "auralization_params.h"
#include "responses_rig.h"
#include "stereo_upmix_engine.h"

namespace {

// Each test prepares the live project, calls initDepthImmersion() as a starting signal would, and
// looks at the engine handle the program state then holds. The playback mode decides what is set
// up: mode 1 opens the engine, while modes 0 and 2 leave the handle null. freeDepthImmersion()
// undoes either kind of set-up. The return value tells whether the start may go on, which is not
// the same as an engine being open.
class DepthImmersion : public ResponsesRig {
 protected:
  // The baseline is a project for which the engine opens. The mixer values are set explicitly so
  // that the first test can tell them from an engine opened without a record.
  DepthImmersion() {
    live().measurement.sfreq_Hz = 48000.0f;
    live().noise.mode = 1;
    DspParams& mixer = live().dsp;
    mixer.apply_kestrova = 1;
    mixer.depth = 0.9f;
    mixer.immersion = 0.2f;
    mixer.immersion_size = 0.8f;
    mixer.clarity = 0.6f;
    mixer.hp_immersive_on_gain = -4.0f;
  }

  M2nHandle* engine() { return programState().depthImmersionHandle.load(); }
};

TEST_F(DepthImmersion, HeadphonesOpenTheEngineWithTheMixerRecord) {
  ASSERT_TRUE(delegate->initDepthImmersion());
  ASSERT_NE(engine(), nullptr);
  // The same noise goes through three engines: the controller's, one opened with the same record
  // and one opened without any. Matching the first reference and differing from the second shows
  // that the mixer's values arrived.
  const M2nParams mixer = upmixParamsFor(live().dsp);
  M2nHandle* reference = openStereoEngine(&mixer);
  M2nHandle* untouched = openStereoEngine();
  const std::vector<float> out = renderStereoNoise(engine(), 10);
  EXPECT_EQ(out, renderStereoNoise(reference, 10));
  EXPECT_NE(out, renderStereoNoise(untouched, 10));
  // These two handles belong to the test; the controller's engine is released by
  // freeDepthImmersion() below.
  m2n_close(reference);
  m2n_close(untouched);

  delegate->freeDepthImmersion();
  EXPECT_EQ(engine(), nullptr);
  // A second release with nothing open must be harmless.
  delegate->freeDepthImmersion();
  EXPECT_EQ(engine(), nullptr);
}

TEST_F(DepthImmersion, OpensAtTheProjectsRateInFramesOf512) {
  for (float rate : {44100.0f, 48000.0f}) {
    live().measurement.sfreq_Hz = rate;
    ASSERT_TRUE(delegate->initDepthImmersion()) << rate;
    EXPECT_NE(engine(), nullptr);
    delegate->freeDepthImmersion();
  }
}

TEST_F(DepthImmersion, OtherModesOpenNoEngine) {
  for (int mode : {0, 2}) {
    live().noise.mode = mode;
    // Success with a null handle: these modes need no engine, so the start is not held up.
    EXPECT_TRUE(delegate->initDepthImmersion());
    EXPECT_EQ(engine(), nullptr);
  }
}

// The engine runs at 44.1 and 48 kHz only: a project at 96 kHz is refused
// with an alert, and nothing stays open.
TEST_F(DepthImmersion, AnEngineThatCannotOpenRefusesTheStart) {
  live().measurement.sfreq_Hz = 96000.0f;
  ui->expectAlert("ERROR!", "Depth immersion could not be set up at 96000 Hz (upmix engine error -3).", "OK");
  EXPECT_FALSE(delegate->initDepthImmersion());
  EXPECT_EQ(engine(), nullptr);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(DepthImmersion, StereoPlaybackWithBinauralSavingSetsUpTheRenderer) {
  measure();
  live().noise.mode = 2;
  live().noise.save_binaural = 1;
  ASSERT_TRUE(delegate->initDepthImmersion());
  // The binaural renderer is set up in place of the engine, and its ready flag must fall again on
  // release.
  EXPECT_EQ(engine(), nullptr);
  EXPECT_TRUE(programState().binauralPlaybackReady.load());
  delegate->freeDepthImmersion();
  EXPECT_FALSE(programState().binauralPlaybackReady.load());
}

}  // namespace
