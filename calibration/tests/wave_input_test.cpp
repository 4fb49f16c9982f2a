// The WAVE input: loading with its refusals, the play position and range in
// seconds, the road noise's pair and level, and the rendering of the play
// range into a WAVE file.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "base/clock.h"
#include "controller_rig.h"
#include "wave_files.h"

namespace {

constexpr float kSmallFileRate = 1000.0f;  // small files for whole seconds

class WaveInput : public ControllerRig {
 protected:
  WaveInput() { programState().live.measurement.sfreq_Hz = kSmallFileRate; }

  // A file of `seconds` at `rate` whose frame f holds f + 1 (and -(f + 1)
  // in a second channel).
  juce::File song(float seconds, int channels = 1, float rate = kSmallFileRate) {
    const int frames = static_cast<int>(std::lround(seconds * rate));
    std::vector<float> samples;
    for (int f = 0; f < frames; ++f)
      for (int c = 0; c < channels; ++c)
        samples.push_back((c == 0 ? 1.0f : -1.0f) * static_cast<float>(f + 1) * 1e-5f);
    const std::string path = scratch.path("song" + std::to_string(++files) + ".wav");
    EXPECT_TRUE(writeFloatWave(path, channels, rate, samples));
    return juce::File(path);
  }
  bool nothingLoaded() {
    const CALProgramState& s = programState();
    return s.wavInput.frames == 0 && s.wavInput.channels == 0 && s.wavInput.samples.empty() &&
           s.wavRange.load().loopEnd == 0 && s.wavPlayPos == 0;
  }
  int files = 0;
};

TEST_F(WaveInput, ALoadCoversTheWholeFile) {
  ASSERT_TRUE(delegate->wavLoad(song(2.0f, 2)));
  const CALProgramState& s = programState();
  EXPECT_EQ(s.wavInput.frames, 2000);
  EXPECT_EQ(s.wavInput.channels, 2);
  EXPECT_EQ(s.wavRange.load().loopStart, 0);
  EXPECT_EQ(s.wavRange.load().loopEnd, 2000);
  ASSERT_EQ(s.wavInput.samples.size(), 4000u);
  EXPECT_FLOAT_EQ(s.wavInput.samples[3998], 2000e-5f);
  EXPECT_FLOAT_EQ(s.wavInput.samples[3999], -2000e-5f);
  ASSERT_EQ(ui->shown().size(), 1u);
  EXPECT_EQ(ui->shown()[0].title, "Reading Wav File...");
  EXPECT_EQ(ui->shown()[0].progress.back(), 1.0);
}

// A failed load leaves nothing loaded, not even what was loaded before.
TEST_F(WaveInput, FailedLoadsShowWhyAndLeaveNothingLoaded) {
  ASSERT_TRUE(delegate->wavLoad(song(1.0f)));
  ui->expectAlert("Error while loading the file.", scratch.path("missing.wav") + " is not there.", "OK");
  EXPECT_FALSE(delegate->wavLoad(juce::File(scratch.path("missing.wav"))));
  EXPECT_TRUE(nothingLoaded());

  ASSERT_TRUE(delegate->wavLoad(song(1.0f)));
  ui->expectAlert("Error while loading the file:", "file needs to have 1000 Hz sampling frequency\n", "OK");
  EXPECT_FALSE(delegate->wavLoad(song(1.0f, 1, 44100.0f)));
  EXPECT_TRUE(nothingLoaded());

  programState().live.measurement.sfreq_Hz = 48000.0f;
  ui->expectAlert("Error while loading the file:", "file needs to have 48000 Hz sampling frequency\n", "OK");
  EXPECT_FALSE(delegate->wavLoad(song(0.1f, 1, 44100.0f)));
  EXPECT_EQ(ui->pendingExpectations(), 0u);
}

TEST_F(WaveInput, PlaybackTimesInSeconds) {
  float t[5];
  delegate->getPlaybackTimes(&t[0], &t[1], &t[2], &t[3], &t[4]);
  EXPECT_EQ(std::vector<float>(t, t + 5), (std::vector<float>{10, 0, 0, 10, 10}));
  delegate->getPlaybackTimes(nullptr, nullptr, nullptr, nullptr, nullptr);

  ASSERT_TRUE(delegate->wavLoad(song(60.0f)));
  delegate->setPlaybackRange(0.0f, 10.0f, 20.0f);
  EXPECT_EQ(programState().wavPlayPos, 0);  // the range changed: the position stays
  delegate->setPlaybackRange(30.0f, 10.0f, 20.0f);
  EXPECT_EQ(programState().wavPlayPos, 20000 - 1);
  delegate->setPlaybackRange(12.5f, 10.0f, 20.0f);
  delegate->getPlaybackTimes(&t[0], &t[1], &t[2], &t[3], &t[4]);
  EXPECT_EQ(std::vector<float>(t, t + 5), (std::vector<float>{60, 12.5f, 10, 20, 7.5f}));

  // An end beyond the file is its end; an empty range keeps one frame.
  delegate->setPlaybackRange(0.0f, -3.0f, 100.0f);
  EXPECT_EQ(programState().wavRange.load().loopStart, 0);
  EXPECT_EQ(programState().wavRange.load().loopEnd, 60000);
  delegate->setPlaybackRange(0.0f, 0.0f, 0.0f);
  delegate->setPlaybackRange(5.0f, 0.0f, 0.0f);
  EXPECT_EQ(programState().wavRange.load().loopEnd, 1);
  EXPECT_EQ(programState().wavPlayPos, 0);
}

TEST_F(WaveInput, TheRoadPairFadesInOrCrossFades) {
  CALProgramState& s = programState();
  delegate->setRoadNoiseChannel(2, -6.0f);
  EXPECT_EQ(s.roadMix.pair, 2);
  EXPECT_EQ(s.roadMix.previousPair, 0);
  EXPECT_EQ(s.roadMix.fadeIn, 0.0f);
  EXPECT_EQ(s.roadMix.fadeOut, 0.0f);
  EXPECT_FLOAT_EQ(s.roadMix.gain, static_cast<float>(std::pow(10.0, -6.0 / 20.0)));

  internals(*delegate).bufferPlaying = true;
  s.roadMix.fadeIn = 1.0f;
  delegate->setRoadNoiseChannel(3, 0.0f);
  EXPECT_EQ(s.roadMix.pair, 3);
  EXPECT_EQ(s.roadMix.previousPair, 2);
  EXPECT_EQ(s.roadMix.fadeIn, 0.0f);
  EXPECT_EQ(s.roadMix.fadeOut, 1.0f);
  EXPECT_EQ(s.roadMix.gain, 1.0f);
  internals(*delegate).bufferPlaying = false;
}

// Nothing plays: the fades do not wait for a callback that never comes.
TEST_F(WaveInput, FadesWithNothingPlayingReturnAtOnce) {
  const uint64_t before = base_clock_now_us();
  delegate->fadeOutPlayback();
  delegate->fadeOutRoadNoise();
  EXPECT_EQ(base_clock_now_us(), before);
}

// ==== Rendering ====

class Rendering : public WaveInput {
 protected:
  // One loudspeaker, the plain WAVE input at 0 dB, blocks of 512 into a
  // one-channel file.
  Rendering() {
    ProjectState& live = programState().live;
    live.noise.mode = 0;
    live.noise.type = 13;
    live.dsp.gain_dB = 0.0f;
    PlayrecState& shape = programState().renderShape;
    shape.play_channels = 1;
    shape.rec_channels = 2;
    WavFormat format{};
    format.channels = 1;
    format.fs = kSmallFileRate;
    format.code = WAV_FLOAT_32;
    format.bits = 32;
    programState().renderFile = wav_open(path.c_str(), 1, &format);
    programState().renderBlock = 512;
  }
  std::vector<float> rendered() {
    CALProgramState& s = programState();
    EXPECT_EQ(wav_close(s.renderFile), 0);
    s.renderFile = nullptr;
    return readFloatWave(path);
  }
  const std::string path = scratch.path("render.wav");
};

// 3 s from 1 s: six blocks, the last one whole with silence after the range.
TEST_F(Rendering, ThePlayRangeThroughItsEndWithTheLastBlockWhole) {
  ASSERT_TRUE(delegate->wavLoad(song(10.0f)));
  delegate->setPlaybackRange(0.0f, 1.0f, 4.0f);
  programState().wavPlayPos = 2500;
  delegate->wavSave();
  EXPECT_EQ(programState().wavPlayPos, 2500);
  const std::vector<float> out = rendered();
  ASSERT_EQ(out.size(), 6u * 512u);
  for (size_t i = 0; i < 3000; ++i) ASSERT_FLOAT_EQ(out[i], static_cast<float>(1000 + i + 1) * 1e-5f) << i;
  for (size_t i = 3000; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << i;
  const auto task = ui->shown().back();
  EXPECT_EQ(task.title, "Writing Wav File...");
  ASSERT_EQ(task.progress.size(), 6u);
  EXPECT_NEAR(task.progress[0], 512.0 / 3000.0, 1e-9);
  EXPECT_EQ(task.progress.back(), 1.0);
}

TEST_F(Rendering, ARangeBelowThreeSecondsShowsAnEndlessBar) {
  ASSERT_TRUE(delegate->wavLoad(song(10.0f)));
  delegate->setPlaybackRange(0.0f, 1.0f, 3.5f);
  delegate->wavSave();
  EXPECT_EQ(rendered().size(), 5u * 512u);
  EXPECT_EQ(ui->shown().back().progress, std::vector<double>{-1.0});
}

}  // namespace
