// The test sweep against the simulated VOQ08A, sound card and room.

#include <cmath>

#include "measurement_rig.h"

namespace {

constexpr float kNoLevel = 100.0f;

class TestSweep : public MeasurementRig {
 protected:
  // Loudspeaker 1 (box output 1) reaches the microphone through a path of 0.3.
  void openRoom() {
    buildRoom(1);
    addPath(0, 0, 80.0, 0.05f);
    addPath(0, 1, 120.0, 0.3f);
    openProject(1, 2);
    live().spk_test_sweep = 1;
  }
  std::vector<sim::WriteRecord> writesTo(uint8_t group, uint8_t index) const {
    std::vector<sim::WriteRecord> writes;
    for (const sim::WriteRecord& w : box.writeLog())
      if (w.group == group && w.index == index) writes.push_back(w);
    return writes;
  }
};

TEST_F(TestSweep, PeakIsTheChainsGain) {
  openRoom();
  MeasurementSettings& m = live();
  m.gain_spk_dB[1] = -6.0f;
  m.gain_sweep_dB = -3.0f;
  m.gain_out_dB = -2.0f;
  m.low_cut_spk_Hz[1] = 20.0f;
  room->setMicrophoneGainDb(4.0f);
  applyLiveSettings();

  const float peak = delegate->testSweep(-1);
  // The sweep peaks at 0.5.
  const double expected = 20.0 * std::log10(0.5) - 6.0 - 3.0 - 2.0 + 20.0 * std::log10(0.3) + 4.0;
  EXPECT_NEAR(peak, expected, 0.5);
  EXPECT_EQ(delegate->testSweep(1), 20.0f * std::log10(1e-20f));  // no such input: nothing counts
}

TEST_F(TestSweep, PreparesTheBoxAndRestoresIt) {
  openRoom();
  DspParams& mixer = programState().live.dsp;
  mixer.eq_cells[0][2] = EqCell{24, 150.0f, 0.0f, 0.7f};    // low-pass, Linkwitz-Riley 24 dB/oct
  mixer.eq_cells[1][3] = EqCell{5, 1000.0f, -3.0f, 2.0f};   // a bell stays as it is
  mixer.eq_cells[1][9] = EqCell{34, 24000.0f, 0.0f, 0.5f};  // high-pass with Q, above the box's range
  mixer.eq_cells[1][10] = EqCell{2, 30.0f, 0.0f, 0.7f};     // beyond the box's ten cells
  mixer.apply_bm = 1;
  box.clearLogs();

  EXPECT_LT(delegate->testSweep(-1), 0.0f);
  EXPECT_EQ(modeLog(), (std::vector<int>{3, 0}));  // output 1 of loudspeaker 1, then normal operation

  const auto flags = writesTo(2, 10);
  ASSERT_EQ(flags.size(), 2u);
  EXPECT_EQ(flags[0].payload[0], 0);      // preset 0
  EXPECT_EQ(flags[0].payload[1], 0);      // everything off
  EXPECT_EQ(flags[1].payload[1], 0b111);  // bass management, equaliser and trim of the mixer

  const auto cells = writesTo(6, 0);
  ASSERT_EQ(cells.size(), 4u);
  const struct { int output, cell, type; } sent[] = {{0, 2, 0}, {1, 9, 0}, {0, 2, 4}, {1, 9, 30}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(cells[i].payload[0], sent[i].output) << i;
    EXPECT_EQ(cells[i].payload[1], sent[i].cell) << i;
    EXPECT_EQ(cells[i].payload[8], sent[i].type) << i;
  }
  EXPECT_EQ(cells[1].payload[2] | cells[1].payload[3] << 8, 20000);  // held to the box's range, not refused
  EXPECT_TRUE(writesTo(5, 4).empty());                               // equal sub overheads

  // The order: switches off, cells Off, mode; mode 0, switches, cells.
  std::vector<std::pair<int, int>> order;
  for (const sim::WriteRecord& w : box.writeLog()) order.emplace_back(w.group, w.index);
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{
                       {2, 10}, {6, 0}, {6, 0}, {0, 4}, {0, 4}, {2, 10}, {6, 0}, {6, 0}}));

  // A measurement sub overhead of its own goes before and the mixer's after.
  live().sub_overhead_dB = -6.0f;
  programState().live.dsp.sub_overhead_dB = 2.0f;
  box.clearLogs();
  delegate->testSweep(-1);
  const auto overheads = writesTo(5, 4);
  ASSERT_EQ(overheads.size(), 2u);
  EXPECT_EQ(overheads[0].payload[0] | overheads[0].payload[1] << 8, 1800);  // -6 dB
  EXPECT_EQ(overheads[1].payload[0] | overheads[1].payload[1] << 8, 1960);  // +2 dB
}

TEST_F(TestSweep, EveryCheckInTurnEndsWith100) {
  openRoom();
  const juce::String offline = "To make measurements, restart VOQ Calibration with VOQ connected";
  const struct {
    const char* title;
    juce::String message;
    void (*change)(MeasurementSettings&);
  } rows[] = {
      {"ERROR!", "More microphonoes are specified than there are microphone positions.",
       [](MeasurementSettings& m) { m.mic_each_position = 2; }},
      {"ERROR!", "Number of microphone positions has to be a multiple of number of microphones.",
       [](MeasurementSettings& m) {
         m.nchan_mic = 7;
         m.mic_each_position = 3;
       }},
      {"Alert", offline, [](MeasurementSettings&) { programState().deviceHandle = nullptr; }},
      {"ERROR!", "Audio input device error - Please choose another one.",
       [](MeasurementSettings& m) { m.input_device_index = 40; }},
      {"ERROR!", "Soundcard does not support the required inputs.",
       [](MeasurementSettings& m) { m.input_device_index = 2; }},  // "Sim Speaker Box"
      {"ERROR!", "Audio output device error - Please choose another one.",
       [](MeasurementSettings& m) { m.output_device_index = 40; }},
      {"ERROR!", "Soundcard does not support the required outputs.",
       [](MeasurementSettings& m) { m.output_device_index = 1; }},  // "Sim Mic Box"
  };
  const MeasurementSettings good = live();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.message);
    row.change(live());
    box.clearLogs();
    ui->expectAlert(row.title, row.message, "OK");
    EXPECT_EQ(delegate->testSweep(-1), kNoLevel);
    EXPECT_EQ(ui->pendingExpectations(), 0u);
    EXPECT_TRUE(box.modeLog().empty());  // nothing was prepared
    live() = good;
    programState().deviceHandle = &programState().deviceRecord;
  }

  card.failNext(sim::SoundCardCall::OpenStream, paInvalidDevice);
  ui->expectAlert("ERROR!", "Failed to start soundcard:\n\n" + juce::String(Pa_GetErrorText(paInvalidDevice)),
                  "OK");
  EXPECT_EQ(delegate->testSweep(-1), kNoLevel);
  EXPECT_EQ(modeLog(), (std::vector<int>{3, 0}));  // prepared and restored
  EXPECT_LT(delegate->testSweep(-1), 0.0f);        // and the card works again
}

TEST_F(TestSweep, ACancelledSweepGives100AndRestoresTheBox) {
  openRoom();
  box.clearLogs();
  ui->cancelNextTaskAfter(3);
  EXPECT_EQ(delegate->testSweep(-1), kNoLevel);
  EXPECT_EQ(modeLog(), (std::vector<int>{3, 0}));
  const auto shown = ui->shown();
  EXPECT_EQ(shown.back().title, "Test Sweep...");
  EXPECT_EQ(shown.back().result, 0);
}

TEST_F(TestSweep, AStreamWithoutInputGives100) {
  openRoom();
  card.dropInputBuffers(true);
  box.clearLogs();
  EXPECT_EQ(delegate->testSweep(-1), kNoLevel);
  EXPECT_EQ(playrec_main_state()->callback_error.load(), PLAYREC_CALLBACK_NO_INPUT);
  EXPECT_EQ(modeLog(), (std::vector<int>{3, 0}));
  card.dropInputBuffers(false);
  EXPECT_LT(delegate->testSweep(-1), 0.0f);
}

}  // namespace
