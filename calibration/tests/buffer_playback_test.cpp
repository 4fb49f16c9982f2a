// The buffer playback on the simulated sound card: the road noise's channel
// pairs with their cross-fade, the left/right swap, the subwoofers of the
// road renderer, and the refusals.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "base/clock.h"
#include "controller_rig.h"

namespace {

constexpr int kPhones = 1;  // the card's device index of the headphones
constexpr int kPlaybackBlock = 2048;

class BufferPlayback : public ControllerRig {
 protected:
  // An offline project at 48 kHz whose headphone output is a device of this
  // many outputs; road noise plays at full level.
  void prepare(int phoneOutputs) {
    card.setDevices({{"Duplex", 2, 2}, {"Phones", 0, phoneOutputs}}, 0, 0);
    delegate->useModel(VOQ_MODEL_VOQ02A);
    playrec_init();
    delegate->readFromVOQ();
    ProjectState& live = programState().live;
    live.noise.mode = 1;
    live.measurement.headphone_device_index = kPhones;
    programState().roadFade = {1.0f, 0.0f};
  }
  void setSubwoofers(int count) {
    programState().live.noise.binaural_sub_on = count >= 1;
    programState().live.noise.binaural_sub2_on = count >= 2;
  }
  // The road recording and its pair, fully faded in at full level.
  void loadRoad(std::vector<float> samples, int channels, int pair) {
    CALProgramState& state = programState();
    const int frames = static_cast<int>(samples.size()) / channels;
    state.roadNoise = {std::move(samples), channels, frames};
    state.setRoadMix({pair, 0, 1.0f, 0.0f, 1.0f});
  }
  // Lets the stream run until it has played at least `frames` frames.
  void playFor(uint64_t frames) {
    const uint64_t target = played() + frames;
    while (played() < target) base_sleep_ms(10);
  }
  uint64_t played() {
    const auto counters = card.frameCounters();
    return counters.empty() ? 0 : counters.back();
  }
  sim::OutputCapture capture() {
    const auto captures = card.captures();
    EXPECT_FALSE(captures.empty());
    return captures.empty() ? sim::OutputCapture{} : captures.back();
  }
  float sample(const sim::OutputCapture& c, size_t frame, int channel) {
    return c.samples[frame * static_cast<size_t>(c.channels) + static_cast<size_t>(channel)];
  }
  size_t frames(const sim::OutputCapture& c) { return c.samples.size() / static_cast<size_t>(c.channels); }

  base::ClockParticipant participant;
};

// Road pairs of constant levels: pair 1 at 0.5 / -0.5, pair 2 at 0.25 / -0.25.
TEST_F(BufferPlayback, ASwitchOfTheRoadPairCrossFadesOver50000Frames) {
  prepare(2);
  loadRoad(std::vector<float>(4 * 1000, 0.0f), 4, 1);
  std::vector<float>& road = programState().roadNoise.samples;
  for (size_t f = 0; f < 1000; ++f) {
    road[4 * f] = 0.5f, road[4 * f + 1] = -0.5f, road[4 * f + 2] = 0.25f, road[4 * f + 3] = -0.25f;
  }
  delegate->startBufferPlayback();
  ASSERT_TRUE(delegate->bufferPlays());
  playFor(3 * kPlaybackBlock);
  CALProgramState& state = programState();
  state.setRoadMix({2, 1, 0.0f, 1.0f, 1.0f});
  playFor(60000);
  delegate->stopBufferPlayback();

  const sim::OutputCapture c = capture();
  ASSERT_EQ(c.channels, 2);
  size_t start = 0;
  while (start < frames(c) && sample(c, start + 1, 0) == 0.5f) ++start;
  ASSERT_EQ(start % kPlaybackBlock, 0u);
  ASSERT_GE(frames(c), start + 55000);
  for (size_t k = 0; k < 55000; k += 250) {
    const double in = std::min(k * 0.00002, 1.0), out = std::max(1.0 - k * 0.00002, 0.0);
    SCOPED_TRACE(k);
    EXPECT_NEAR(sample(c, start + k, 0), 0.25 * in + 0.5 * out, 2e-3);
    EXPECT_NEAR(sample(c, start + k, 1), -0.25 * in - 0.5 * out, 2e-3);
  }
  EXPECT_EQ(sample(c, start, 0), 0.5f);
  EXPECT_EQ(sample(c, start + 51000, 0), 0.25f);
  EXPECT_EQ(sample(c, start + 51000, 1), -0.25f);
}

TEST_F(BufferPlayback, TheReadPositionWrapsAtTheEndOfTheRoad) {
  prepare(2);
  std::vector<float> road;
  for (int f = 0; f < 1000; ++f) road.insert(road.end(), {f / 1000.0f, -f / 1000.0f});
  loadRoad(road, 2, 1);
  programState().roadNoisePos = 990;
  delegate->startBufferPlayback();
  playFor(kPlaybackBlock);
  delegate->stopBufferPlayback();

  const sim::OutputCapture c = capture();
  ASSERT_GE(frames(c), 2000u);
  for (size_t n = 0; n < 2000; ++n) {
    const size_t f = (990 + n) % 1000;
    ASSERT_EQ(sample(c, n, 0), f / 1000.0f) << n;
    ASSERT_EQ(sample(c, n, 1), -(f / 1000.0f)) << n;
  }
}

TEST_F(BufferPlayback, APairBeyondTheRoadPlaysNothingAndTheSwapExchangesTheSides) {
  prepare(2);
  std::vector<float> road;
  for (int f = 0; f < 100; ++f) road.insert(road.end(), {0.5f, -0.25f});
  loadRoad(road, 2, 2);
  delegate->startBufferPlayback();
  playFor(2 * kPlaybackBlock);
  const size_t silentFrames = frames(capture());
  programState().setRoadMix({1, 0, 1.0f, 0.0f, 1.0f});
  NoiseSettings& noise = programState().live.noise;
  noise.bin_LR_swap[noise.auralization_select] = 1;
  programState().publishPlaybackSettings();  // as the controller does on a change
  playFor(2 * kPlaybackBlock);
  delegate->stopBufferPlayback();

  const sim::OutputCapture c = capture();
  for (size_t n = 0; n < silentFrames; ++n) ASSERT_EQ(sample(c, n, 0), 0.0f) << n;
  const size_t last = frames(c) - 1;
  EXPECT_EQ(sample(c, last, 0), -0.25f);
  EXPECT_EQ(sample(c, last, 1), 0.5f);
}

// Both sides carry 0.1 sin(30 Hz) + 0.1 sin(1 kHz): the headphones get them
// unfiltered, each subwoofer the mono sum through its eighth-order
// Linkwitz-Riley low-pass at 50 Hz (|H(30 Hz)| = 1 / (1 + 0.6^8)).
TEST_F(BufferPlayback, TwoSubwoofersPlayTheLowPassedMonoSum) {
  prepare(4);
  setSubwoofers(2);
  std::vector<float> road;
  constexpr int kFrames = 48000;
  for (int f = 0; f < kFrames; ++f) {
    const double t = f / 48000.0;
    const auto x =
        static_cast<float>(0.1 * std::sin(2 * M_PI * 30 * t) + 0.1 * std::sin(2 * M_PI * 1000 * t));
    road.insert(road.end(), {x, x});
  }
  loadRoad(road, 2, 1);
  delegate->startBufferPlayback();
  ASSERT_TRUE(delegate->bufferPlays());
  playFor(3 * kFrames);
  delegate->stopBufferPlayback();

  const sim::OutputCapture c = capture();
  ASSERT_EQ(c.channels, 4);
  ASSERT_GE(frames(c), 3u * kFrames);
  for (size_t n = 0; n < kFrames; ++n) ASSERT_EQ(sample(c, n, 0), road[2 * (n % kFrames)]) << n;
  const double expectedRms = 0.1 / (1.0 + std::pow(0.6, 8)) / std::sqrt(2.0);
  for (int channel : {2, 3}) {
    double energy = 0.0;
    for (size_t n = kFrames; n < 2u * kFrames; ++n) energy += sample(c, n, channel) * sample(c, n, channel);
    EXPECT_NEAR(std::sqrt(energy / kFrames), expectedRms, 0.03 * expectedRms) << channel;
  }
}

TEST_F(BufferPlayback, TurningTheSubwooferOffSilencesItWhilePlaying) {
  prepare(3);
  setSubwoofers(1);
  loadRoad(std::vector<float>(2 * 4800, 0.3f), 2, 1);
  delegate->startBufferPlayback();
  playFor(4 * kPlaybackBlock);
  EXPECT_NE(sample(capture(), frames(capture()) - 1, 2), 0.0f);
  NoiseSettings settings = programState().live.noise;
  settings.binaural_sub_on = 0;
  delegate->setNoiseSettings(settings);
  const size_t switched = frames(capture());
  playFor(4 * kPlaybackBlock);
  delegate->stopBufferPlayback();

  const sim::OutputCapture c = capture();
  for (size_t n = switched + kPlaybackBlock; n < frames(c); ++n) ASSERT_EQ(sample(c, n, 2), 0.0f) << n;
  EXPECT_EQ(sample(c, frames(c) - 1, 0), 0.3f);
}

TEST_F(BufferPlayback, StoppingReleasesTheStreamAndTheRenderer) {
  prepare(2);
  delegate->startBufferPlayback();
  delegate->startBufferPlayback();  // already running: nothing more
  playFor(kPlaybackBlock);
  delegate->stopBufferPlayback();
  EXPECT_FALSE(delegate->bufferPlays());
  EXPECT_FALSE(programState().roadRendererReady);
  EXPECT_TRUE(programState().roadWork.empty());
  ASSERT_EQ(card.captures().size(), 1u);
  const size_t stopped = frames(capture());
  base_sleep_ms(200);
  EXPECT_EQ(frames(capture()), stopped);
}

// ==== Refusals ====

TEST_F(BufferPlayback, TwoSubwoofersNeedFourOutputs) {
  prepare(3);
  setSubwoofers(2);
  ui->expectAlert("ERROR!", "Soundcard does not support the required outputs.", "OK");
  delegate->startBufferPlayback();
  EXPECT_FALSE(delegate->bufferPlays());
  EXPECT_TRUE(card.captures().empty());
}

TEST_F(BufferPlayback, AMissingDeviceIsRefused) {
  prepare(2);
  programState().live.measurement.headphone_device_index = 9;
  ui->expectAlert("ERROR!", "Audio output device error - Please choose another one.", "OK");
  delegate->startBufferPlayback();
  EXPECT_FALSE(delegate->bufferPlays());
}

TEST_F(BufferPlayback, AFailedStartReleasesTheRendererAndTheStream) {
  prepare(2);
  card.failNext(sim::SoundCardCall::StartStream, paInternalError);
  ui->expectAlert("ERROR!", juce::String("Failed to start soundcard:\n\n") + Pa_GetErrorText(paInternalError),
                  "OK");
  testing::internal::CaptureStderr();
  delegate->startBufferPlayback();
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(delegate->bufferPlays());
  EXPECT_FALSE(programState().roadRendererReady);
  EXPECT_TRUE(programState().roadWork.empty());
  EXPECT_EQ(programState().bufferPlayback.stream, nullptr);

  delegate->startBufferPlayback();
  EXPECT_TRUE(delegate->bufferPlays());
  delegate->stopBufferPlayback();
}

// A stream still open on the buffer-playback state is refused, not fatal.
TEST_F(BufferPlayback, AStreamStillOpenIsRefused) {
  prepare(2);
  PlayrecState& playback = programState().bufferPlayback;
  ASSERT_EQ(playrec_setup_playback_from_buffer(&playback, nullptr, 1, 2, 48000.0f, 0.0f), 0);
  playback.callback = CALDelegate::bufferPlaybackCallback;
  playback.output_device = kPhones;
  ASSERT_EQ(playrec_start(&playback, kPlaybackBlock, 0), 0);
  ui->expectAlert("ERROR!", "Error: playrec_setup_playback_from_buffer(): a stream is still open.", "OK");
  testing::internal::CaptureStderr();
  delegate->startBufferPlayback();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Error: playrec_setup_playback_from_buffer(): a stream is still open.\n"
            "VOQ Calibration: Error in playrec_setup_playback_from_buffer (err = -1)!\n");
  EXPECT_FALSE(delegate->bufferPlays());
  EXPECT_FALSE(programState().roadRendererReady);
  playrec_stop(&playback);
}

// The buffer-playback callback called block by block with no stream, as the
// stream calls it: road pairs of constant levels (pair 1 at 0.5 / -0.5, pair
// 2 at 0.25 / -0.25), the first fully in, on two headphone channels.
class RoadPairHandOff : public ControllerRig {
 protected:
  RoadPairHandOff() {
    CALProgramState& state = programState();
    std::vector<float> road(4 * 1000);
    for (size_t f = 0; f < 1000; ++f) {
      road[4 * f] = 0.5f, road[4 * f + 1] = -0.5f, road[4 * f + 2] = 0.25f, road[4 * f + 3] = -0.25f;
    }
    state.roadNoise = {std::move(road), 4, 1000};
    state.setRoadMix({1, 0, 1.0f, 0.0f, 1.0f});
    state.roadFade = {1.0f, 0.0f};
    // What startBufferPlayback prepares: six work buffers of a block.
    state.roadWork.assign(6 * static_cast<size_t>(kPlaybackBlock), 0.0f);
    state.roadRendererReady = true;
    internals(*delegate).bufferPlaying = true;
    playback.play_channels = 2;
    seamDelegate = delegate.get();
  }
  ~RoadPairHandOff() override {
    internals(*delegate).bufferPlaying = false;
    programState().roadRendererReady = false;
  }

  // One block of two interleaved channels.
  std::vector<float> block(int frames) {
    std::vector<float> out(2 * static_cast<size_t>(frames), -7.0f);
    EXPECT_EQ(CALDelegate::bufferPlaybackCallback(nullptr, out.data(), static_cast<unsigned long>(frames),
                                                  nullptr, 0, &playback),
              paContinue);
    return out;
  }

  // The message thread's switch to the other pair, at full level.
  static void switchPair() {
    const int pair = programState().roadMix.pair == 1 ? 2 : 1;
    seamDelegate->setRoadNoiseChannel(pair, 0.0f);
  }

  PlayrecState playback;
  static inline CALDelegate* seamDelegate = nullptr;
};

// A switch that falls between the two pairs of a block leaves the block to
// the record it started with; the next block cross-fades from the old pair.
// Read field by field, the block would play the old pair twice (1.0).
TEST_F(RoadPairHandOff, ASwitchInsideABlockLeavesTheBlockToItsRecord) {
  programState().midBlockSeam = [] {
    switchPair();
    programState().midBlockSeam = nullptr;
  };
  const std::vector<float> first = block(256);
  for (size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(first[2 * i], 0.5f) << i;
    ASSERT_EQ(first[2 * i + 1], -0.5f) << i;
  }
  const std::vector<float> second = block(256);
  for (size_t i = 0; i < 256; ++i) {
    const double in = i * 0.00002, out = 1.0 - in;  // the fades before frame i
    ASSERT_NEAR(second[2 * i], 0.25 * in + 0.5 * out, 1e-5) << i;
  }
}

// Switches at every point inside many blocks: each block plays one record,
// whose fades sum to 1, so the level stays between the two pairs' levels.
TEST_F(RoadPairHandOff, SwitchesInsideEveryBlockNeverMixTwoRecords) {
  programState().midBlockSeam = switchPair;
  for (int b = 0; b < 200; ++b) {
    const std::vector<float> out = block(256);
    for (size_t i = 0; i < 256; ++i) {
      ASSERT_GE(out[2 * i], 0.25f - 1e-4f) << "block " << b << " frame " << i;
      ASSERT_LE(out[2 * i], 0.5f + 1e-4f) << "block " << b << " frame " << i;
      ASSERT_EQ(out[2 * i + 1], -out[2 * i]) << "block " << b << " frame " << i;
    }
  }
}

}  // namespace
