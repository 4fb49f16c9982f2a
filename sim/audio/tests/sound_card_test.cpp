// The simulated sound card's own behaviour: what it refuses, the pace of its
// engines on drifting clocks, the start skew, and streams running side by side.

#include "sim/sound_card.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

#include "base/clock.h"
#include "playrec.h"
#include "sim/clock.h"

namespace {

class SimulatedSoundCard : public ::testing::Test {
 protected:
  explicit SimulatedSoundCard(const sim::SoundCard::Settings& settings = {}) : card_(settings) {
    card_.install();
    playrec_init();
  }
  ~SimulatedSoundCard() override {
    for (PlayrecState* s : {&main(), &second_}) {
      playrec_stop(s);
      playrec_free_buffers(s);
    }
    playrec_terminate();
  }

  PlayrecState& main() { return *playrec_main_state(); }

  sim::VirtualClockScope clock_;
  base::ClockParticipant participant_;
  sim::SoundCard card_;
  PlayrecState second_;
};

TEST_F(SimulatedSoundCard, RefusesWhatTheDevicesCannotDo) {
  struct Case {
    const char* label;
    float rate;
    int channels;
    PaError expected;
  } cases[] = {
      {"unsupported rate", 22050.0f, 1, paInvalidSampleRate},
      {"44.1 kHz", 44100.0f, 1, paNoError},
      {"96 kHz", 96000.0f, 8, paNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_EQ(playrec_setup_playback_from_buffer(&main(), nullptr, 100, c.channels, c.rate, 0.0f), 0);
    EXPECT_EQ(playrec_start(&main(), 0, 0), c.expected);
    playrec_stop(&main());
  }
}

// A stream whose callback counts the frames it is handed and notes when it
// is first called. The callback gets the PlayrecState, the first member.
struct CountingStream {
  PlayrecState state;
  std::atomic<int64_t> frames{0};
  std::atomic<uint64_t> firstCallUs{0};

  static int callback(const void*, void*, unsigned long n, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* user) {
    auto& self = *reinterpret_cast<CountingStream*>(user);
    if (self.frames == 0) self.firstCallUs = base_clock_now_us();
    self.frames += static_cast<int64_t>(n);
    return 0;
  }

  // Output only, on `device`.
  void start(int device, uint32_t block) {
    ASSERT_EQ(playrec_setup_playback_from_buffer(&state, nullptr, 1, 1, 48000.0f, 0.0f), 0);
    state.callback = callback;
    state.input_device = 0;
    state.output_device = device;
    ASSERT_EQ(playrec_start(&state, block, 0), 0);
  }
};

class SimulatedSoundCardWithoutSkew : public SimulatedSoundCard {
 protected:
  static sim::SoundCard::Settings noSkew() {
    sim::SoundCard::Settings s;
    s.max_start_skew_blocks = 0;
    return s;
  }
  SimulatedSoundCardWithoutSkew() : SimulatedSoundCard(noSkew()) {}
};

// A device clock 1000 ppm fast hands over 48048 frames per second of clock time.
TEST_F(SimulatedSoundCardWithoutSkew, EnginesKeepTheirDeviceClocks) {
  card_.setClockPpm(3, 1000.0);
  CountingStream exact;
  CountingStream fast;
  exact.start(2, 512);
  fast.start(3, 512);
  base_sleep_ms(10000);
  playrec_stop(&exact.state);
  playrec_stop(&fast.state);
  EXPECT_NEAR(static_cast<double>(exact.frames), 480000.0, 512.0);
  EXPECT_NEAR(static_cast<double>(fast.frames), 480480.0, 512.0);
}

// Each stream starts 0 to 3 blocks late: its first block comes 1 to 4 blocks
// after the start, and the skews differ.
TEST_F(SimulatedSoundCard, StreamsStartWithASkewOfUpToThreeBlocks) {
  const uint64_t block = 512 * 1000000 / 48000;
  std::vector<uint64_t> delays;
  for (int i = 0; i < 8; ++i) {
    CountingStream c;
    const uint64_t start = base_clock_now_us();
    c.start(0, 512);
    base_sleep_ms(200);
    playrec_stop(&c.state);
    ASSERT_GT(c.frames, 0);
    delays.push_back(c.firstCallUs - start);
  }
  for (uint64_t d : delays) {
    EXPECT_GE(d, block);
    EXPECT_LE(d, 4 * block + 1);
  }
  EXPECT_GT(*std::max_element(delays.begin(), delays.end()) - *std::min_element(delays.begin(), delays.end()),
            block / 2);
}

// The buffer playback runs its own output stream beside the main one; both
// are captured.
TEST_F(SimulatedSoundCard, TwoStreamsRunSideBySideAndAreBothCaptured) {
  const std::vector<float> a(4800, 0.25f);
  const std::vector<float> b(4800 * 2, -0.5f);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&main(), a.data(), 4800, 1, 48000.0f, 0.0f), 0);
  ASSERT_EQ(playrec_setup_playback_from_buffer(&second_, b.data(), 4800, 2, 48000.0f, 0.0f), 0);
  second_.callback = playrec_callback;
  second_.input_device = 0;
  second_.output_device = 3;
  ASSERT_EQ(playrec_start(&main(), 0, 0), 0);
  ASSERT_EQ(playrec_start(&second_, 2048, 0), 0);
  while (!main().done || !second_.done) base_sleep_ms(10);
  playrec_stop(&main());
  playrec_stop(&second_);

  const std::vector<sim::OutputCapture> captures = card_.captures();
  ASSERT_EQ(captures.size(), 2u);
  EXPECT_EQ(captures[0].device, 0);
  EXPECT_EQ(captures[1].device, 3);
  EXPECT_EQ(captures[1].channels, 2);
  EXPECT_EQ(std::count(captures[0].samples.begin(), captures[0].samples.end(), 0.25f), 4800);
  EXPECT_EQ(std::count(captures[1].samples.begin(), captures[1].samples.end(), -0.5f), 9600);
}

}  // namespace
