// VOQ Calibration started in the test process against the simulators.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "base/clock.h"
#include "calibration_fixture.h"
#include "playrec.h"
#include "voq.h"

namespace {

constexpr int kBlock = 256;

using CalibrationStart = CalibrationApp;

TEST_F(CalibrationStart, OpensItsMainWindow) {
  start();
  ASSERT_NE(app->getMainWindow(), nullptr);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().getName(), "VOQ Calibration");
  EXPECT_TRUE(alertTitles().isEmpty());
}

// The chain the measurement plays and records through: the card's output 0
// feeds the box's left input, the box in measurement mode 2 + o sends it to
// loudspeaker o alone, and the microphone answers on the card's input 0.
TEST_F(CalibrationStart, TheCardHearsTheRoomThroughTheBox) {
  constexpr int loudspeaker = 3;
  constexpr int pathFrames = 100;
  std::vector<float> taps;
  sim::addPath(taps, pathFrames, 0.5f);
  room.setResponse(0, loudspeaker, 0, taps);
  start();

  voq_device device{};
  ASSERT_EQ(voq_open(&device), VOQ_OK);
  voq_setup setup;
  ASSERT_EQ(voq_get_setup(&device, &setup), VOQ_OK);
  setup.measurement_mode = 2 + loudspeaker;
  ASSERT_EQ(voq_set_setup(&device, &setup), VOQ_OK);
  voq_close(&device);

  std::vector<float> impulse(4096, 0.0f);
  impulse[0] = 1.0f;
  std::vector<float> recorded;
  {
    base::ClockParticipant participant;
    playrec_init();
    PlayrecState& s = *playrec_main_state();
    const auto frames = static_cast<int64_t>(impulse.size());
    ASSERT_EQ(playrec_setup_playback_from_buffer(&s, impulse.data(), frames, 1, 48000.0f, 0.0f), 0);
    ASSERT_EQ(playrec_setup_recording(-1, 1, 0, 0, 48000.0f), 0);
    ASSERT_EQ(playrec_start(&s, kBlock, 0), 0);
    while (!s.done) base_sleep_ms(10);
    playrec_stop(&s);
    recorded.assign(s.rec_buffer, s.rec_buffer + frames);
    playrec_free_buffers(&s);
    playrec_terminate();
  }

  // Heard one block and the output latency after it was played, recorded the
  // input latency after it was heard.
  const sim::SoundCard::Settings latencies;
  const int expected = pathFrames + kBlock + latencies.output_latency_frames + latencies.input_latency_frames;
  const auto peak = std::max_element(recorded.begin(), recorded.end(),
                                     [](float a, float b) { return std::abs(a) < std::abs(b); });
  EXPECT_EQ(peak - recorded.begin(), expected);
  EXPECT_FLOAT_EQ(*peak, 0.5f);
}

}  // namespace
