// The program-wide state: one reset brings every part back to how the
// program starts, releasing what it held, so tests in one process do not see
// each other's state.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "CALProgramState.h"
#include "cal.h"
#include "sim/box.h"
#include "sim/clock.h"
#include "sim/sound_card.h"
#include "testsupport/scratch.h"

namespace {

// Compares the raw bytes, padding included, so a negative zero or a stray padding byte also counts
// as not zero. Given an array, Record is the whole array type and sizeof covers all its elements.
// Containers are checked by their own members instead, since their bytes say nothing about their
// contents.
template <typename Record>
bool allZero(const Record& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (size_t i = 0; i < sizeof record; ++i)
    if (bytes[i] != 0) return false;
  return true;
}

// Fills a record with a pattern that leaves no byte zero, so a field missed by the reset shows up
// in allZero. It is meant for plain data: pointers in the record become garbage, and anything it
// owned would be lost.
template <typename Record>
void scribble(Record& record) {
  std::memset(static_cast<void*>(&record), 0x5a, sizeof record);
}

bool bufferPlaybackAtStart(const PlayrecState& s) {
  return s.preroll_frames == 0 && s.preroll_count == 0 && s.output_device == 0 && s.play_channels == 0 &&
         s.play_frames == 0 && s.play_pos == 0 && s.play_buffer == nullptr && s.output_offset == 0 &&
         s.input_offset == 0 && s.split_streams == 0 && s.handshake == 0 && s.input_stream == nullptr &&
         s.output_stream == nullptr && s.repeat == 0 && s.repeat_pending == 0 && s.input_device == 0 &&
         s.rec_channels == 0 && s.rec_frames == 0 && s.rec_pos == 0 && s.rec_buffer == nullptr &&
         s.sample_rate == 0.0f && s.done == 0 && s.stream == nullptr && s.callback == nullptr &&
         s.callback_error == 0;
}

// The checks are all of the EXPECT kind, so one run reports each part that was not reset and
// doesn't stop at the first.
void expectAtStart() {
  const CALProgramState& s = programState();
  EXPECT_TRUE(allZero(s.live));
  EXPECT_TRUE(allZero(s.saved));
  EXPECT_TRUE(allZero(s.mainConfiguration));
  EXPECT_TRUE(allZero(s.comparisonBackup));
  EXPECT_TRUE(allZero(s.deviceCopy));
  EXPECT_TRUE(allZero(s.sendBackup));

  EXPECT_EQ(s.deviceHandle, nullptr);
  EXPECT_TRUE(allZero(s.deviceRecord));
  EXPECT_EQ(s.currentModelCode, 0);
  EXPECT_EQ(s.deviceSettingsSource, CALProgramState::noDeviceSettings);
  EXPECT_TRUE(allZero(s.currentCalibration));
  EXPECT_TRUE(allZero(s.currentControl));
  EXPECT_TRUE(allZero(s.currentSetup));
  EXPECT_TRUE(allZero(s.currentInputs));
  EXPECT_TRUE(allZero(s.currentPresets));

  EXPECT_TRUE(bufferPlaybackAtStart(s.bufferPlayback));
  // The main playback and calibration states are reached through functions of their own, not
  // through s, yet the same reset has to cover them.
  const PlayrecState& main = *playrec_main_state();
  EXPECT_EQ(main.play_buffer, nullptr);
  EXPECT_EQ(main.rec_buffer, nullptr);
  EXPECT_EQ(main.stream, nullptr);
  EXPECT_TRUE(allZero(*cal_main_state()));
  EXPECT_TRUE(allZero(*cal_main_buffers()));

  EXPECT_TRUE(s.measurementData.empty());
  EXPECT_EQ(s.measurementSerial, 0u);
  EXPECT_EQ(s.savedMeasurementSerial, 0u);
  EXPECT_TRUE(s.excitation.empty());
  EXPECT_TRUE(allZero(s.excitationFilters));
  EXPECT_TRUE(allZero(s.excitationFilterState));

  EXPECT_TRUE(s.timeResponses.empty());
  EXPECT_TRUE(allZero(s.verificationPointCount));
  EXPECT_TRUE(allZero(s.verificationFreqCurves));
  EXPECT_TRUE(allZero(s.verificationOffsets));
  EXPECT_TRUE(s.verificationTimeCurves.empty());
  EXPECT_EQ(s.verificationTimeLength, 0);

  EXPECT_TRUE(allZero(CALProgramState::trackerConfig()));
  EXPECT_TRUE(allZero(CALProgramState::trackerState()));
  // The receive buffer, its count and the serial path are also kept outside the state object. The
  // path returns to its default text, not to an empty one.
  EXPECT_TRUE(allZero(ht_rx_buffer));
  EXPECT_EQ(ht_rx_count, 0);
  EXPECT_STREQ(ht_serial_path(), HT_DEFAULT_SERIAL_PATH);

  EXPECT_EQ(s.depthImmersionHandle.load(), nullptr);
  EXPECT_TRUE(allZero(s.auralizationConvolvers));
  EXPECT_TRUE(allZero(s.auralizationParams));
  EXPECT_TRUE(allZero(s.auralizationRenderer));
  EXPECT_TRUE(allZero(s.binauralPlaybackParams));
  EXPECT_TRUE(allZero(s.binauralPlaybackRenderer));
  EXPECT_FALSE(s.binauralPlaybackReady);

  EXPECT_TRUE(s.wavInput.samples.empty());
  EXPECT_EQ(s.wavInput.channels, 0);
  EXPECT_EQ(s.wavInput.frames, 0);
  EXPECT_EQ(s.wavPlayPos, 0);
  EXPECT_EQ(s.wavRange.load().loopStart, 0);
  EXPECT_EQ(s.wavRange.load().loopEnd, 0);
  // Not every start value is zero: the playback fade begins at full gain, while the road noise
  // fade below begins silent.
  EXPECT_EQ(s.playbackFade.load().gain, 1.0f);
  EXPECT_EQ(s.playbackFade.load().step, 0.0f);

  EXPECT_TRUE(s.roadNoise.samples.empty());
  EXPECT_EQ(s.roadNoise.channels, 0);
  EXPECT_EQ(s.roadNoise.frames, 0);
  EXPECT_EQ(s.roadNoisePos, 0);
  EXPECT_EQ(s.roadMix.pair, 0);
  EXPECT_EQ(s.roadMix.previousPair, 0);
  EXPECT_EQ(s.roadMix.fadeIn, 0.0f);
  EXPECT_EQ(s.roadMix.fadeOut, 0.0f);
  EXPECT_EQ(s.roadMix.gain, 0.0f);
  // Taking a record changes the exchange, so this goes through programState() and not the const
  // reference. A record left by setRoadMix would otherwise reach the next callback after the
  // reset.
  EXPECT_FALSE(programState().roadMixUpdates.take()) << "no record left on its way to the callback";
  EXPECT_EQ(s.roadFade.load().gain, 0.0f);
  EXPECT_EQ(s.roadFade.load().step, 0.0f);

  EXPECT_EQ(s.renderFile, nullptr);
  // The size bounds return to their constants. Zero here would be a failed reset.
  EXPECT_EQ(s.waveBounds.input, kWavInputMaxBytes);
  EXPECT_EQ(s.waveBounds.roadNoise, kRoadNoiseMaxBytes);
  EXPECT_EQ(s.waveBounds.measurementPair, kWavPairMaxBytes);
  EXPECT_EQ(s.renderBlock, 0);
  EXPECT_TRUE(allZero(s.renderOutput));
  EXPECT_TRUE(allZero(s.renderInput));
  EXPECT_EQ(s.mainWindow, nullptr);
}

class ProgramState : public ::testing::Test {
 protected:
  // The body runs before the members below are destroyed, so the stream, the box and the open file
  // are released while the simulated card, the box and the scratch folder still exist. It also
  // cleans up when an assertion ends fillEverything halfway.
  ~ProgramState() override { resetProgramState(); }

  // Sets every part to something other than its start value, holding a box,
  // a running stream, engines, open files and buffers.
  void fillEverything() {
    // A failed ASSERT leaves only this function, not the test that called it; the calling test
    // still goes on to its next line.
    CALProgramState& s = programState();
    scribble(s.live);
    scribble(s.saved);
    scribble(s.mainConfiguration);
    scribble(s.comparisonBackup);
    scribble(s.deviceCopy);
    scribble(s.sendBackup);

    // The handle points into the state's own record, so the two have to be reset together. The
    // model code is read from the record and therefore comes after the opening.
    ASSERT_EQ(voq_open(&s.deviceRecord), VOQ_OK);
    s.deviceHandle = &s.deviceRecord;
    s.currentModelCode = s.deviceRecord.version.model_code;
    s.deviceSettingsSource = CALProgramState::settingsReadFromBox;
    scribble(s.currentCalibration);
    scribble(s.currentControl);
    scribble(s.currentSetup);
    scribble(s.currentInputs);
    scribble(s.currentPresets);

    // 48000 frames of two channels, one second at 48 kHz.
    const std::vector<float> samples(48000 * 2, 0.25f);
    ASSERT_EQ(playrec_reinitialize(), paNoError);  // on this test's card
    s.bufferPlayback.output_device = -1;
    s.bufferPlayback.input_device = -1;
    s.bufferPlayback.callback = playrec_callback;
    ASSERT_EQ(playrec_setup_playback_from_buffer(&s.bufferPlayback, samples.data(), 48000, 2, 48000.0f, 0.0f),
              0);
    // Only this playback is started. The main state below is set up but not run, so it holds a
    // buffer while the card sees a single stream.
    ASSERT_EQ(playrec_start(&s.bufferPlayback, 512, 0), 0);
    ASSERT_EQ(
        playrec_setup_playback_from_buffer(playrec_main_state(), samples.data(), 48000, 2, 48000.0f, 0.0f),
        0);
    // At 48 kHz the segment of 72000 samples lasts 1.5 s, the padding of 24000 lasts 0.5 s, and
    // f_end is half the sample rate.
    CalInitParams calParams{};
    calParams.fs = 48000.0f;
    calParams.nmic = 1;
    calParams.nspk = 1;
    calParams.segment_len = 72000;
    calParams.pad_len = 24000;
    calParams.f_start = 20.0f;
    calParams.f_end = 24000.0f;
    calParams.ir_len_ms = 500.0f;
    calParams.axis_resolution = 3.0f;
    calParams.axis_density = 6.0f;
    calParams.neq = 12;
    ASSERT_EQ(cal_init(cal_main_state(), cal_main_buffers(), &calParams), 0);

    s.measurementData.assign(1000, 0.5f);
    // The two serial numbers differ from zero and from each other, so a reset that only made them
    // equal would still be noticed.
    s.measurementSerial = 3;
    s.savedMeasurementSerial = 2;
    s.excitation.assign(1000, 0.5f);
    scribble(s.excitationFilters);
    scribble(s.excitationFilterState);

    s.timeResponses.assign(CAL_RESPONSE_SLOT_SAMPLES, 0.5f);
    scribble(s.verificationPointCount);
    scribble(s.verificationFreqCurves);
    scribble(s.verificationOffsets);
    s.verificationTimeCurves.assign(CAL_RESPONSE_SLOT_SAMPLES, 0.5f);
    s.verificationTimeLength = 480;

    CALProgramState::trackerConfig().rate_hz = 50;
    // The configuration points at the tracker state, so the reset has to clear this pointer as
    // well as the numbers.
    CALProgramState::trackerConfig().state = &CALProgramState::trackerState();
    CALProgramState::trackerState().skip_hardware = 1;
    CALProgramState::trackerState().target.w = 1.0;
    ht_rx_buffer[7] = 0x55;
    ht_rx_count = 8;
    ht_set_serial_path("/dev/ttyTracker");

    M2nOpenConfig engineConfig{};
    M2nParams engineParams{};
    m2n_default_params(&engineConfig, &engineParams);
    // The engine is opened through a plain local pointer and then stored in the atomic handle.
    // From there on the state is the only holder, and the reset has to release it.
    M2nHandle* engine = nullptr;
    ASSERT_EQ(m2n_open(&engine, &engineConfig, &engineParams), M2N_OK);
    s.depthImmersionHandle = engine;
    for (RirConvolver& convolver : s.auralizationConvolvers)
      ASSERT_EQ(kv_rirconv_init(&convolver.setup, &convolver.filter, &convolver.work, 2048, 4800), 0);
    for (auto* renderer : {&s.auralizationRenderer, &s.binauralPlaybackRenderer}) {
      // The parameters are picked by the renderer's address so that each renderer is initialised
      // from its own set. The defaults go in first, because they would overwrite the rate and
      // block size set after them.
      HrtfParams& params =
          renderer == &s.auralizationRenderer ? s.auralizationParams : s.binauralPlaybackParams;
      kv_hrtf_default_params(&params);
      params.fs = 48000.0f;
      params.block = 2048;
      ASSERT_EQ(kv_hrtf_init(&renderer->config, &renderer->state, &params), 0);
    }
    s.binauralPlaybackReady = true;

    // 96000 samples in two channels make the 48000 frames given, and the play position and loop
    // range below lie inside them.
    s.wavInput = {std::vector<float>(96000, 0.5f), 2, 48000};
    s.wavPlayPos = 100;
    s.wavRange = WavRange{10, 4000};
    // Caught in mid-fade: from 0.5 this step would need 25000 more steps to reach zero.
    s.playbackFade = {0.5f, -0.00002f};

    WavFormat format{};
    format.channels = 2;
    format.fs = 48000.0f;
    format.code = WAV_PCM_16;
    format.bits = 16;
    s.roadNoise = {std::vector<float>(200, 0.5f), 2, 100};
    s.roadNoisePos = 50;
    // This goes through the setter, which also leaves a record for the callback; the take() check
    // in expectAtStart depends on that.
    s.setRoadMix({2, 1, 0.5f, 0.5f, 2.0f});
    s.roadFade = {0.5f, 0.00002f};

    // The file is left open on purpose, so that the reset has one to close. It lies in the scratch
    // folder.
    s.renderFile = wav_open(scratch.path("render.wav").c_str(), 1, &format);
    ASSERT_NE(s.renderFile, nullptr);
    s.renderBlock = 2048;
    s.waveBounds = {1, 2, 3};
    scribble(s.renderOutput);
    scribble(s.renderInput);
    // The window is a member of the fixture, so the state must only forget this pointer and never
    // delete it.
    s.mainWindow = &window;
  }

  testsupport::ScratchEnvironment scratch;
  sim::VirtualClockScope clock;
  sim::Box box;
  // Declared after the box it refers to, so it is destroyed before the box.
  sim::BoxBackendScope backend{box};
  sim::SoundCard card;
  juce::DocumentWindow window{"VOQ Calibration", juce::Colours::black, 0};

  // The card is installed before each test body, and fillEverything then reinitialises the
  // playback library so that it finds this card.
  void SetUp() override { card.install(); }
};

TEST_F(ProgramState, ResetReleasesEverythingAndStartsAgain) {
  fillEverything();
  // Shows that a stream really was open, without which the empty list after the reset would prove
  // nothing.
  EXPECT_EQ(card.frameCounters().size(), 1u);
  resetProgramState();
  expectAtStart();
  EXPECT_TRUE(card.frameCounters().empty());  // the buffer playback's stream is closed
}

// Each of the two tests finds the state as at start, whichever runs first.
TEST_F(ProgramState, TheFirstOfTwoTestsStartsClean) {
  // The check comes first and the state is left full at the end, so the other test passes only if
  // the fixture's destructor has reset it.
  expectAtStart();
  fillEverything();
}

TEST_F(ProgramState, TheSecondOfTwoTestsStartsClean) {
  expectAtStart();
  fillEverything();
}

}  // namespace
