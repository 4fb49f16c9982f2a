// The Testing page's playback against the simulated box and sound card: the
// start's checks and set-up, playing and stopping, the faults the callback
// raises, and the fades with a stream that stopped calling back.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "base/clock.h"
#include "cal.h"
#include "ht.h"
#include "project_rig.h"
#include "test_signal_block.h"
#include "wave_files.h"

namespace {

constexpr int kHeadphones = 3;  // "Sim Headphones", two outputs
constexpr int kWhiteNoiseSignal = 1;
constexpr int kWavFileSignal = 13;
constexpr int kSoundcardSignal = 17;

class TestSignal : public ProjectRig, private CALDelegate::Listener {
 protected:
  ~TestSignal() override {
    if (!delegate) return;
    delegate->stopNoise(false);
    delegate->removeListener(this);
  }
  // connectProgram() and the listener.
  void connect() {
    connectProgram();
    delegate->addListener(this);
  }
  void delegateChanged(int changeType) override { notified.push_back(changeType); }

  NoiseSettings& noise() { return programState().live.noise; }

  // The fixture project, offline, white noise.
  void openOffline() {
    connect();
    goOffline();
    openFixture();
    noise().type = kWhiteNoiseSignal;
    live().headphone_device_index = kHeadphones;
    notified.clear();
  }
  // Waits on the project clock until the newest stream has handed out at
  // least `frames` frames; the frames handed out.
  uint64_t playFor(uint64_t frames) {
    for (int waited = 0; waited < 10000 && played() < frames; ++waited) base_sleep_ms(1);
    return played();
  }
  uint64_t played() {
    const auto counters = card.frameCounters();
    return counters.empty() ? 0 : counters.back();
  }
  float peak() {
    const auto captures = card.captures();
    float p = 0.0f;
    if (!captures.empty())
      for (float x : captures.back().samples) p = std::max(p, std::fabs(x));
    return p;
  }

  std::vector<int> notified;
  base::ClockParticipant participant;
};

// ==== The start's checks ====

TEST_F(TestSignal, RefusalsBeforeAnythingIsSetUp) {
  openOffline();
  noise().type = kWavFileSignal;  // nothing loaded: no message
  EXPECT_FALSE(delegate->startNoise());
  EXPECT_TRUE(alertMessages().isEmpty());

  noise().type = kWhiteNoiseSignal;
  for (int mode : {0, 2}) {
    noise().mode = mode;
    ui->expectAlert(
        "Alert",
        "To play test signals (except with headphones simulation), restart VOQ Calibration with VOQ "
        "connected",
        "OK");
    EXPECT_FALSE(delegate->startNoise());
  }

  noise().mode = 1;
  live().headphone_device_index = 77;
  ui->expectAlert("ERROR!", "Audio output device error - Please choose another one.", "OK");
  EXPECT_FALSE(delegate->startNoise());
  live().headphone_device_index = kHeadphones;

  noise().type = kSoundcardSignal;
  live().input_device_index = 77;
  ui->expectAlert("ERROR!", "Audio input device error - Please choose another one.", "OK");
  EXPECT_FALSE(delegate->startNoise());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_TRUE(card.captures().empty());
}

// The channel checks of the headphone mode come after its set-up, which a
// refusal releases.
TEST_F(TestSignal, ChannelChecksReleaseTheHeadphoneSetUp) {
  openOffline();
  const std::string mono = scratch.path("mono.wav");
  ASSERT_TRUE(writeFloatWave(mono, 1, 48000.0f, std::vector<float>(480, 0.1f)));
  constexpr int kMicBox = 1;  // inputs only
  const struct Case {
    int type, headphones, input;
    bool wave;
    const char* message;
  } cases[] = {
      {kWhiteNoiseSignal, kMicBox, 0, false, "Soundcard does not support the required outputs."},
      {kSoundcardSignal, kHeadphones, kHeadphones, false, "Soundcard does not support the required inputs."},
      {kWhiteNoiseSignal, kHeadphones, 0, true,
       "Number of channels in .wav file does not match input format."},
  };
  noise().mode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    noise().type = c.type;
    live().headphone_device_index = c.headphones;
    live().input_device_index = c.input;
    if (c.wave) {
      ASSERT_TRUE(delegate->wavLoad(juce::File(mono)));
    }
    ui->expectAlert("ERROR!", c.message, "OK");
    EXPECT_FALSE(delegate->startNoise());
    EXPECT_EQ(programState().auralizationRenderer.state.scratch, nullptr);
    EXPECT_EQ(programState().auralizationConvolvers[0].filter.target, nullptr);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
  }
  EXPECT_TRUE(card.frameCounters().empty());
}

// Connected, one loudspeaker and the stereo playback: the box routes to the
// selected loudspeaker's output; the stream has one channel in blocks of 512.
TEST_F(TestSignal, OneLoudspeakerAndStereoPlaybackThroughTheBox) {
  connect();
  openFixture();
  noise().type = kWhiteNoiseSignal;
  for (int mode : {0, 2}) {
    SCOPED_TRACE(mode);
    notified.clear();
    noise().mode = mode;
    programState().live.main.spk_select = 1 + mode;
    const int32_t output = live().chmap_spk[1 + mode];
    box.clearLogs();
    ASSERT_TRUE(delegate->startNoise());
    EXPECT_TRUE(delegate->startNoise());  // already playing
    EXPECT_EQ(modeLog(), std::vector<int>{output + 2});
    EXPECT_EQ(notified, std::vector<int>{CALDelegate::playbackStarted});
    EXPECT_EQ(playFor(1), 512u);
    EXPECT_EQ(card.captures().back().channels, 1);
    EXPECT_EQ(card.captures().back().device, live().output_device_index);
    playFor(played() + 48000);
    EXPECT_GT(peak(), 0.05f);

    delegate->stopNoise(false);
    EXPECT_EQ(modeLog().back(), 0);
    EXPECT_EQ(notified.back(), CALDelegate::playbackStopped);
  }
}

// Offline with the fixture's measurement, the headphone auralization plays
// in blocks of 2048 and stops with the stream.
TEST_F(TestSignal, HeadphonesPlayOfflineAndStop) {
  openOffline();
  noise().mode = 1;
  programState().live.dsp.spk_L = 1;  // FL and FR reproduce the two inputs
  programState().live.dsp.spk_R = 2;
  noise().auralization_ir_stop_ms = 100.0f;
  ASSERT_TRUE(delegate->startNoise());
  EXPECT_EQ(playFor(1), 2048u);
  playFor(48000);
  const auto capture = card.captures().back();
  EXPECT_EQ(capture.device, kHeadphones);
  EXPECT_EQ(capture.channels, 2);
  EXPECT_GT(peak(), 1e-4f);
  delegate->stopNoise(false);
  const uint64_t stopped = played();
  base_sleep_ms(200);
  EXPECT_EQ(played(), stopped);
  EXPECT_EQ(notified, (std::vector<int>{CALDelegate::playbackStarted, CALDelegate::playbackStopped}));
}

// The tracker's set-up record as the start fills it; the rotation mode
// needs no serial port.
TEST_F(TestSignal, TheRotationModeOpensTheTrackerWithoutAPort) {
  openOffline();
  noise().mode = 1;
  ht_set_serial_path(scratch.path("no-such-port").c_str());
  const int32_t preset = noise().auralization_select;
  noise().tracking_range_deg[preset] = 45.0f;
  noise().bin_LR_swap[preset] = 1;
  // With tracking on too, the record still opens without the port, and the
  // rotation mode is switched off.
  for (int tracking : {0, 1}) {
    SCOPED_TRACE(tracking);
    noise().tracking = tracking;
    noise().rotation = 1;
    ASSERT_TRUE(delegate->startNoise());
    EXPECT_EQ(noise().rotation, 1 - tracking);
    const ht_config& config = CALProgramState::trackerConfig();
    ASSERT_NE(config.state, nullptr);
    EXPECT_EQ(config.skip_hardware, 1);
    EXPECT_EQ(config.sample_rate, 48000.0f);
    EXPECT_EQ(config.block_frames, 2048);
    EXPECT_EQ(config.os_major, 10);
    EXPECT_EQ(config.enable, 1);
    EXPECT_EQ(config.invert_rotation, 1);
    EXPECT_EQ(config.rate_hz, 50);
    EXPECT_EQ(config.gyro_scale, 1.0f);
    EXPECT_EQ(config.rate_limit_dps, 1000.0f);
    EXPECT_EQ(config.dead_band_dps, 1.5f);
    EXPECT_EQ(config.tracking_range_deg, 45.0f);
    EXPECT_EQ(config.centering_dps, 0.0f);
    EXPECT_EQ(config.centering_min_deg, 0.0f);
    EXPECT_EQ(config.centering_max_deg, 30.0f);
    EXPECT_EQ(config.mirror_azimuth, 1);
    EXPECT_EQ(config.mirror_elevation, 0);
    delegate->stopNoise(false);
    EXPECT_EQ(config.state, nullptr);
  }
}

// The tracking mode finds no port; the rotation mode needs none, so its
// failure comes through the start's seam.
TEST_F(TestSignal, ATrackerThatDoesNotOpenIsReported) {
  openOffline();
  noise().mode = 1;
  ht_set_serial_path(scratch.path("no-such-port").c_str());
  const struct Case {
    int tracking, rotation;
    const char* message;
  } cases[] = {{1, 0, "Head-tracker not found."}, {0, 1, "Rotation init error."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    noise().tracking = c.tracking;
    noise().rotation = c.rotation;
    if (!c.tracking) programState().openHeadTracker = [] { return -1; };
    ui->expectAlert("ERROR!", c.message, "OK");
    EXPECT_FALSE(delegate->startNoise());
    EXPECT_EQ(CALProgramState::trackerConfig().state, nullptr);
    EXPECT_EQ(noise().rotation, c.rotation);
    EXPECT_EQ(CALProgramState::trackerConfig().skip_hardware, c.rotation);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(card.frameCounters().empty());
  }
}

// ==== Faults ====

// The main state still holds an open stream: the start is refused with an
// alert instead of ending the program, and releases its renderer.
TEST_F(TestSignal, APlaybackThatCannotBeSetUpIsRefused) {
  openOffline();
  noise().mode = 1;
  PlayrecState& main = *playrec_main_state();
  ASSERT_EQ(playrec_setup_playback_from_buffer(&main, nullptr, 1, 2, 48000.0f, 0.0f), 0);
  main.callback = playrec_callback;
  main.output_device = kHeadphones;
  ASSERT_EQ(playrec_start(&main, 512, 0), 0);
  internals(*delegate).bufferPlaying = true;  // the rescan leaves the card alone
  ui->expectAlert("ERROR!", "The sound-card playback could not be set up (error -1).", "OK");
  EXPECT_FALSE(delegate->startNoise());
  internals(*delegate).bufferPlaying = false;
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_EQ(programState().auralizationRenderer.state.scratch, nullptr);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
  playrec_stop(&main);
}

// A renderer that cannot be set up (no sample rate, and no loudspeaker
// needs one for the responses) refuses the start with its alert and
// releases the head tracker and the convolvers the start set up.
TEST_F(TestSignal, ARendererThatCannotBeSetUpIsRefused) {
  openOffline();
  noise().mode = 1;
  noise().rotation = 1;
  programState().live.dsp.spk_L = 0;
  programState().live.dsp.spk_R = 0;
  programState().live.measurement.sfreq_Hz = 0.0f;
  ui->expectAlert("ERROR!", "The headphone renderer could not be set up (error -7).", "OK");
  EXPECT_FALSE(delegate->startNoise());
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_EQ(CALProgramState::trackerConfig().state, nullptr);
  EXPECT_EQ(programState().auralizationRenderer.state.scratch, nullptr);
  for (const RirConvolver& convolver : programState().auralizationConvolvers)
    EXPECT_EQ(convolver.filter.target, nullptr);
  EXPECT_TRUE(card.frameCounters().empty());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// A stream that does not start: the alert with PortAudio's text, and
// nothing the start set up stays (depth immersion, tracker, renderer).
TEST_F(TestSignal, AStreamThatDoesNotStartIsRefused) {
  openOffline();
  noise().mode = 1;
  noise().rotation = 1;
  programState().live.dsp.apply_kestrova = 1;
  card.failNext(sim::SoundCardCall::StartStream, paInternalError);
  ui->expectAlert("ERROR!", juce::String("Failed to start soundcard:\n\n") + Pa_GetErrorText(paInternalError),
                  "OK");
  EXPECT_FALSE(delegate->startNoise());
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_EQ(programState().depthImmersionHandle.load(), nullptr);
  EXPECT_EQ(CALProgramState::trackerConfig().state, nullptr);
  EXPECT_EQ(programState().auralizationRenderer.state.scratch, nullptr);
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// Binaural responses that cannot be rendered (no usable rate for the
// renderer) refuse the start with their one alert.
TEST_F(TestSignal, BinauralResponsesThatCannotBeRenderedRefuseTheStart) {
  openOffline();
  noise().mode = 1;
  programState().live.dsp.spk_L = 1;
  noise().auralization_ir_stop_ms = 100.0f;
  programState().live.measurement.sfreq_Hz = 0.0f;
  ui->expectAlert("ERROR!", "The binaural responses could not be computed (renderer error -7).", "OK");
  EXPECT_FALSE(delegate->startNoise());
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_EQ(programState().auralizationRenderer.state.scratch, nullptr);
  EXPECT_TRUE(card.frameCounters().empty());
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

// Pink noise without a filter for the rate, and one loudspeaker on a stream
// of two outputs (the mode changed while playing): the callback plays
// silence and raises the fault; the message thread stops the signal and
// shows it, once.
TEST_F(TestSignal, FaultsOfTheCallbackSilenceTheBlockAndAreReported) {
  openOffline();
  const struct Case {
    const char* name;
    int type, modeWhilePlaying;
    float rate;
    int fault;
    const char* message;
  } cases[] = {
      {"pink noise at 22050 Hz", 0, 1, 22050.0f, testSignalFaultNoiseGenerator,
       "VOQ Calibration: Error in cal_noisegenerator()!"},
      {"one loudspeaker on two outputs", kWhiteNoiseSignal, 0, 48000.0f, testSignalFaultOutputChannels,
       "The test signal for one loudspeaker needs a stream of one output channel."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notified.clear();
    noise().mode = 1;
    noise().type = c.type;
    ASSERT_TRUE(delegate->startNoise());
    playFor(played() + 2048);
    cal_main_state()->fs = c.rate;
    noise().mode = c.modeWhilePlaying;
    programState().publishPlaybackSettings();  // as the controller does on a change
    for (int waited = 0; waited < 10000 && programState().testSignalFault == 0; ++waited) base_sleep_ms(1);
    const uint64_t silentFrom = played();  // the faulting block and every later one
    playFor(played() + 3 * 2048);
    EXPECT_EQ(programState().testSignalFault, c.fault);
    const auto capture = card.captures().back();
    ASSERT_GE(capture.samples.size(), 2 * (silentFrom + 2048));
    for (size_t i = 2 * silentFrom; i < capture.samples.size(); ++i) ASSERT_EQ(capture.samples[i], 0.0f) << i;
    ui->expectAlert("ERROR!", c.message, "OK");
    delegate->reportTestSignalFault();
    EXPECT_FALSE(delegate->testSignalPlays());
    EXPECT_EQ(notified.back(), CALDelegate::playbackStopped);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    delegate->reportTestSignalFault();  // reported once
    cal_main_state()->fs = 48000.0f;
  }
}

// A stream that stops calling back: the fade gives up after 2 s.
TEST_F(TestSignal, AStalledStreamLetsTheFadeReturn) {
  openOffline();
  noise().mode = 1;
  card.stallAfterBlocks(3);
  ASSERT_TRUE(delegate->startNoise());
  playFor(3 * 2048);
  const uint64_t before = base_clock_now_us();
  delegate->fadeOutPlayback();
  const uint64_t waited = base_clock_now_us() - before;
  EXPECT_GE(waited, 2000000u);
  EXPECT_LE(waited, 2400000u + 20000u);
}

// A fade of a running playback ends when the callback has reached 0.
TEST_F(TestSignal, AFadeEndsWhenTheOutputIsSilent) {
  openOffline();
  noise().mode = 1;
  ASSERT_TRUE(delegate->startNoise());
  playFor(2048);
  const uint64_t before = base_clock_now_us();
  delegate->fadeOutPlayback();
  EXPECT_LT(base_clock_now_us() - before, 2000000u);
  EXPECT_EQ(programState().playbackFade.load().gain, 0.0f);
}

// Loading stops the playback that reads the input first.
TEST_F(TestSignal, ALoadStopsThePlaybackFirst) {
  openOffline();
  const std::string song = scratch.path("song.wav");
  ASSERT_TRUE(writeFloatWave(song, 2, 48000.0f, std::vector<float>(9600, 0.1f)));
  ASSERT_TRUE(delegate->wavLoad(juce::File(song)));
  noise().mode = 1;
  noise().type = kWavFileSignal;
  ASSERT_TRUE(delegate->startNoise());
  playFor(4096);
  ASSERT_TRUE(delegate->wavLoad(juce::File(song)));
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_EQ(programState().playbackFade.load().gain, 0.0f);
}

}  // namespace
