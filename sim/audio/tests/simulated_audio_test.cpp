// The sound card and room a program installs for --simulate: playrec lists
// the simulated devices, and a recording through the box hears the default
// room of the box's loudspeaker format, one microphone position after
// another.

#include "sim/simulated_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/clock.h"
#include "playrec.h"
#include "sim/clock.h"
#include "sim/play_and_record.h"
#include "voq.h"

namespace {

constexpr int kPlayBlock = 256;

// Plays an impulse to the card's output 0 and records input 0 as long.
std::vector<float> recordImpulse() {
  std::vector<float> impulse(12000, 0.0f);
  impulse[0] = 1.0f;
  return sim::playAndRecord(impulse, 1, 1, kPlayBlock);
}

TEST(SimulatedAudio, TheBoxFeedsTheDefaultRoomOfItsFormat) {
  sim::VirtualClockScope clock;
  base::ClockParticipant participant;
  sim::Box box(sim::defaultPersona(VOQ_MODEL_VOQ08A));
  sim::BoxBackendScope backend(box);
  const sim::SimulatedAudio audio(box);

  playrec_init();
  playrec_scan_devices();
  const PlayrecDeviceList& inputs = *playrec_input_devices();
  ASSERT_GE(inputs.default_device, 0);
  EXPECT_STREQ(playrec_device_info(inputs.default_device)->name, "Sim Duplex 8x8");
  playrec_terminate();

  // Measurement mode 2 + o: the card's output 0 reaches loudspeaker o alone.
  // The right surround (output 4) is the inverted one. Each recording hears
  // the next microphone position.
  size_t position = 0;
  for (const int output : {2, 4}) {
    SCOPED_TRACE(output);
    const std::vector<int>& outputs = audio.scene().outputs;
    const auto s = static_cast<size_t>(std::find(outputs.begin(), outputs.end(), output) - outputs.begin());
    ASSERT_LT(s, outputs.size());
    voq_device device{};
    ASSERT_EQ(voq_open(&device), VOQ_OK);
    ASSERT_EQ(voq_hid_write_u8x2(device.hid, voq_hid_address(0, 4), static_cast<uint8_t>(2 + output), 0), 0);
    voq_close(&device);

    for (int take = 0; take < 2; ++take, ++position) {
      SCOPED_TRACE(position);
      const std::vector<float> recorded = recordImpulse();
      // Heard one block and the output latency after it was played, recorded
      // the input latency after it was heard.
      const sim::SoundCard::Settings card;
      const double expected = audio.scene().truth.paths[position][s].delay_ms * 48.0 + kPlayBlock +
                              card.output_latency_frames + card.input_latency_frames;
      const auto peak = std::max_element(recorded.begin(), recorded.end(),
                                         [](float a, float b) { return std::fabs(a) < std::fabs(b); });
      EXPECT_NEAR(static_cast<double>(peak - recorded.begin()), expected, 1.0);
      EXPECT_EQ(*peak < 0.0f, output == 4);
    }
  }
}

}  // namespace
