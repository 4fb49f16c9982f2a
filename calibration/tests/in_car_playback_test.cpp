// The in-car page's playback on the simulated sound card: the song through
// the car, restarted by a car change, and the road noise that the speed list
// starts, switches between channel pairs and stops.

#include <algorithm>
#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "base/clock.h"
#include "in_car_rig.h"
#include "testsupport/gui.h"
#include "wave_files.h"

namespace {

constexpr double kFadeStep = 0.00002;  // per frame, for every fade
const double kRoadGain = std::pow(10.0, 6.0 / 20.0);

class InCarPlayback : public InCarRig {
 protected:
  // Two cars, the example's songs, and a road whose pair p holds the
  // constant levels 0.1 p (left) and -0.1 p (right), p = 1..4.
  void ready() {
    addCar("C1 Sedan.voqc");
    addCar("C2 Van.voqc");
    for (const char* song : {"S1 Jazz=Live.wav", "S2 Pop.wav", "S10 Rock.wav"})
      writeWave(inFolder(song), 2, 4800);
    std::vector<float> road;
    for (int frame = 0; frame < 4800; ++frame)
      for (int pair = 1; pair <= 4; ++pair) road.insert(road.end(), {0.1f * pair, -0.1f * pair});
    ASSERT_TRUE(writeFloatWave(inFolder("R1 Levels.wav"), 8, 48000.0f, road));
    buildPage();
    scan();
    ASSERT_EQ(page->carReady, 1);
  }

  void chooseSpeed(int speed) { page->speedComboBox.setSelectedItemIndex(speed, juce::sendNotificationSync); }
  void setPlaying(bool on) {
    page->startStopButton.setToggleState(on, juce::dontSendNotification);
    page->buttonClicked(&page->startStopButton);
  }

  // Lets the newest stream play at least `frames` more frames.
  void playFor(uint64_t frames) {
    const uint64_t target = played() + frames;
    for (int waited = 0; waited < 20000 && played() < target; ++waited) base_sleep_ms(10);
  }
  uint64_t played() {
    const auto counters = card.frameCounters();
    return counters.empty() ? 0 : counters.back();
  }
  static size_t frames(const sim::OutputCapture& c) {
    return c.samples.size() / static_cast<size_t>(c.channels);
  }
  static float sample(const sim::OutputCapture& c, size_t frame, int channel) {
    return c.samples[frame * static_cast<size_t>(c.channels) + static_cast<size_t>(channel)];
  }
  // The largest magnitude of the frames from `first` on.
  static float peak(const sim::OutputCapture& c, size_t first) {
    float p = 0.0f;
    for (size_t i = first * static_cast<size_t>(c.channels); i < c.samples.size(); ++i)
      p = std::max(p, std::fabs(c.samples[i]));
    return p;
  }

  base::ClockParticipant participant;
};

TEST_F(InCarPlayback, TheFirstSongIsLoadedAndPlaysThroughTheCarUntilStopped) {
  ready();
  EXPECT_EQ(page->loadedSongIndex, 0);
  const CALProgramState& state = programState();
  ASSERT_EQ(state.wavInput.frames, 4800);
  ASSERT_EQ(state.wavInput.channels, 2);
  for (size_t i = 0; i < 2 * 4800; i += 97)  // the tone "S1 Jazz=Live.wav" was written with
    ASSERT_NEAR(state.wavInput.samples[i], 0.01 * std::sin(0.05 * static_cast<double>(i)), 1e-4) << i;

  // Both ears on the headphones, at the page's volume: 60 is -20 dB, 100 is 0 dB.
  setPlaying(true);
  ASSERT_TRUE(delegate->testSignalPlays());
  playFor(96000);  // beyond the fade-in
  const size_t raised = frames(card.captures().back());
  const float quiet = peak(card.captures().back(), raised - 30000);
  EXPECT_GT(quiet, 1e-5f);
  page->volumeSlider.setValue(100.0, juce::sendNotificationSync);
  playFor(48000);
  const sim::OutputCapture song = card.captures().back();
  EXPECT_EQ(song.device, internals(*delegate).workingState.measurement.headphone_device_index);
  EXPECT_EQ(song.channels, 2);
  EXPECT_NEAR(peak(song, raised + 18000) / quiet, 10.0, 0.3);

  setPlaying(false);
  EXPECT_FALSE(delegate->testSignalPlays());
  EXPECT_TRUE(card.frameCounters().empty());
  EXPECT_TRUE(page->carToggle.isEnabled());
}

TEST_F(InCarPlayback, ACarChangeWhilePlayingRestartsThePlaybackWithTheNewCar) {
  ready();
  setPlaying(true);
  playFor(4096);
  const size_t streams = card.captures().size();
  page->carComboBox.setSelectedItemIndex(1, juce::sendNotificationSync);
  EXPECT_EQ(page->carIndex, 1);
  EXPECT_EQ(page->carReady, 1);
  EXPECT_EQ(juce::File(delegate->projectFilePath()).getFileName(), "C2 Van.voqc");
  ASSERT_TRUE(delegate->testSignalPlays());
  ASSERT_EQ(card.captures().size(), streams + 1);
  playFor(96000);
  EXPECT_GT(peak(card.captures().back(), 60000), 1e-5f);
  setPlaying(false);
}

// After a car change while playing, from the list or from the listening
// application, the page shows the restarted playback, so the application's
// stop stops it. The settings the page wrote for its playback are no edit:
// neither change asks the save question.
TEST_F(InCarPlayback, AfterACarChangeWhilePlayingThePageShowsThePlaybackAndObeysAStop) {
  ready();
  const auto showsPlayback = [&](bool playing) {
    EXPECT_EQ(page->startStopButton.getToggleState(), playing);
    EXPECT_EQ(page->isTimerRunning(0), playing);
    EXPECT_EQ(page->isTimerRunning(1), playing);
    EXPECT_EQ(page->outputComboBox.isEnabled(), !playing);
    EXPECT_EQ(page->carToggle.isEnabled(), !playing);
  };
  for (const bool remote : {false, true}) {
    SCOPED_TRACE(remote ? "index-car" : "car list");
    setPlaying(true);
    playFor(4096);
    const int other = 1 - page->carIndex;
    if (remote) {
      ASSERT_TRUE(listener.send({"/kestrova/index-car", other}, static_cast<uint16_t>(receivePort1)));
      ASSERT_TRUE(
          testsupport::pumpMessagesUntil([&] { return page->carIndex == other && page->oscBusy == 0; }));
    } else {
      page->carComboBox.setSelectedItemIndex(other, juce::sendNotificationSync);
    }
    ASSERT_EQ(page->carIndex, other);
    ASSERT_TRUE(delegate->testSignalPlays());
    showsPlayback(true);

    ASSERT_TRUE(listener.send({"/kestrova/audio-stop", 0}, static_cast<uint16_t>(receivePort1)));
    EXPECT_TRUE(testsupport::pumpMessagesUntil([&] { return !delegate->testSignalPlays(); }, 3000));
    EXPECT_TRUE(card.frameCounters().empty());
    showsPlayback(false);
  }
}

// The road noise plays the pair of the speed at the trim's gain (6 dB),
// fading in over 50000 frames, cross-fading to the next pair over as many,
// and fading out before it stops.
TEST_F(InCarPlayback, SpeedsStartSwitchAndStopTheRoadNoise) {
  ready();
  EXPECT_FALSE(delegate->bufferPlays());
  chooseSpeed(2);
  ASSERT_TRUE(delegate->bufferPlays());
  EXPECT_EQ(programState().roadMix.pair, 2);
  playFor(60000);
  chooseSpeed(3);
  EXPECT_EQ(programState().roadMix.pair, 3);
  EXPECT_EQ(programState().roadMix.previousPair, 2);
  const size_t switched = frames(card.captures().back());
  playFor(60000);
  chooseSpeed(0);
  EXPECT_FALSE(delegate->bufferPlays());
  EXPECT_TRUE(card.frameCounters().empty());

  const sim::OutputCapture c = card.captures().back();
  ASSERT_EQ(c.channels, 2);
  ASSERT_GE(frames(c), switched + 110000);
  // Pair 2, faded in.
  EXPECT_NEAR(sample(c, switched - 1, 0), 0.2 * kRoadGain, 1e-5);
  EXPECT_NEAR(sample(c, switched - 1, 1), -0.2 * kRoadGain, 1e-5);
  // The cross-fade from pair 2 to pair 3.
  for (size_t k = 0; k < 55000; k += 500) {
    SCOPED_TRACE(k);
    const double in = std::min(k * kFadeStep, 1.0), out = std::max(1.0 - k * kFadeStep, 0.0);
    // The fade gains add up their float steps.
    EXPECT_NEAR(sample(c, switched + k, 0), kRoadGain * (0.3 * in + 0.2 * out), 1e-3);
    EXPECT_NEAR(sample(c, switched + k, 1), -kRoadGain * (0.3 * in + 0.2 * out), 1e-3);
  }
  // The fade-out: from pair 3's level down to silence, never rising.
  const size_t stopping = switched + 60000;
  EXPECT_NEAR(sample(c, stopping, 0), 0.3 * kRoadGain, 1e-5);
  for (size_t n = stopping + 1; n < frames(c); ++n) ASSERT_LE(sample(c, n, 0), sample(c, n - 1, 0)) << n;
  EXPECT_EQ(sample(c, frames(c) - 1, 0), 0.0f);
  EXPECT_EQ(sample(c, frames(c) - 1, 1), 0.0f);
}

}  // namespace
