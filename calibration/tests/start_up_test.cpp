// VOQ Calibration started in the test process against the simulators.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "MidiPortBackend.h"
#include "base/clock.h"
#include "cal.h"
#include "calibration_fixture.h"
#include "playrec.h"
#include "sim/default_room.h"
#include "sim/play_and_record.h"
#include "sim/simulated_audio.h"
#include "voq.h"

namespace {

constexpr int kStartUpBlock = 256;

using CalibrationStart = CalibrationApp;

TEST_F(CalibrationStart, OpensItsMainWindow) {
  start();
  ASSERT_NE(app->getMainWindow(), nullptr);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().getName(), "VOQ Calibration");
  EXPECT_TRUE(alertTitles().isEmpty());
}

// Before anything is measured the calibration library is set up for the
// start-up project, and the project's impulse-response origin follows it.
TEST_F(CalibrationStart, SetsUpTheCalibrationLibraryForTheStartUpProject) {
  start();
  const CalState* cal = cal_main_state();
  const ProjectState& live = programState().live;
  EXPECT_EQ(cal->nspk, live.measurement.nchan_spk);
  EXPECT_EQ(cal->fs, static_cast<float>(live.measurement.sfreq_Hz));
  EXPECT_GT(cal->ir_offset, 0);
  EXPECT_EQ(programState().excitation.size(), static_cast<size_t>(cal->segment_len));
  EXPECT_EQ(live.ir_origin_ms, static_cast<int32_t>(-1000.0 * cal->ir_offset / cal->fs));
  EXPECT_EQ(internals(window().getDelegate()).workingState.ir_origin_ms, live.ir_origin_ms);
}

// Sets the box's measurement mode to sound this loudspeaker alone, plays an
// impulse to the card's output 0 and records input 0 as long.
std::vector<float> recordThroughTheBox(int loudspeaker) {
  voq_device device{};
  EXPECT_EQ(voq_open(&device), VOQ_OK);
  voq_setup setup;
  EXPECT_EQ(voq_get_setup(&device, &setup), VOQ_OK);
  setup.measurement_mode = 2 + loudspeaker;
  EXPECT_EQ(voq_set_setup(&device, &setup), VOQ_OK);
  voq_close(&device);

  std::vector<float> impulse(4096, 0.0f);
  impulse[0] = 1.0f;
  base::ClockParticipant participant;
  return sim::playAndRecord(impulse, 1, 1, kStartUpBlock);
}

// Where a recording hears a path of this many frames: one block and the
// output latency after it was played, recorded the input latency after it
// was heard.
double recordedAt(double pathFrames) {
  const sim::SoundCard::Settings latencies;
  return pathFrames + kStartUpBlock + latencies.output_latency_frames + latencies.input_latency_frames;
}

std::vector<float>::const_iterator loudest(const std::vector<float>& x) {
  return std::max_element(x.begin(), x.end(), [](float a, float b) { return std::abs(a) < std::abs(b); });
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

  const std::vector<float> recorded = recordThroughTheBox(loudspeaker);
  const auto peak = loudest(recorded);
  EXPECT_EQ(peak - recorded.begin(), recordedAt(pathFrames));
  EXPECT_FLOAT_EQ(*peak, 0.5f);
}

// With --simulate the program puts the simulated sound card behind playrec,
// with the default room of its simulated box (a VOQ16A) fed by that box.
class SimulatedCalibration : public testsupport::ProgramFixture<CalibrationToolApplication> {
 protected:
  ~SimulatedCalibration() override {
    stop();
    resetProgramState();
    Midi::installPortBackend(nullptr);  // --simulate installed the simulated head tracker too
  }
};

TEST_F(SimulatedCalibration, MeasuresTheDefaultRoomThroughTheSimulatedCard) {
  start("--simulate");
  {
    base::ClockParticipant participant;
    playrec_init();
    playrec_scan_devices();
    for (const PlayrecDeviceList* list : {playrec_input_devices(), playrec_output_devices()}) {
      ASSERT_GE(list->default_device, 0);
      EXPECT_STREQ(playrec_device_info(list->default_device)->name, "Sim Duplex 8x8");
    }
    playrec_terminate();
  }

  // The centre loudspeaker on output 2, heard from the first microphone position.
  const uint16_t model = VOQ_MODEL_VOQ16A;
  const sim::RoomScene scene = sim::defaultRoomScene(sim::defaultSettings(model).setup.speaker_format, model);
  const sim::SceneResponses room = sim::buildScene(scene);
  ASSERT_EQ(room.outputs[2], 2);
  const std::vector<float> recorded = recordThroughTheBox(2);
  const auto peak = loudest(recorded);
  EXPECT_NEAR(static_cast<double>(peak - recorded.begin()),
              recordedAt(room.truth.paths[0][2].delay_ms * 48.0), 1.0);
  const auto heardDb =
      static_cast<float>(room.truth.paths[0][2].gain_db) + sim::SimulatedAudio::kMicrophoneGainDb;
  EXPECT_GT(*peak, 0.5f * std::pow(10.0f, heardDb / 20.0f));
  EXPECT_EQ(box.writeLog().size(), 0u);  // the program's box answered, not the test's
}

}  // namespace
