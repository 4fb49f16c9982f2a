#pragma once
// The controller alone, without the application, against the simulated box:
// a scratch environment, the virtual clock, a VOQ08A (or the model a test
// connects) behind the HID backend (firmware chosen per test), scripted dialogs, and the program-wide state
// reset before and after. connect() opens the box as the start-up does and
// takes a small project as read from it: five loudspeakers on outputs 0..4,
// output 4 a subwoofer, ten Off cells per loudspeaker, the device copy equal
// to the live mixer record.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "sim/box.h"
#include "sim/clock.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

// Records the change types the controller announces.
struct ChangeRecorder final : CALDelegate::Listener {
  std::vector<int> types;
  void delegateChanged(int changeType) override { types.push_back(changeType); }
};

class ControllerOnBox : public ::testing::Test {
 protected:
  static constexpr int loudspeakers = 5;
  static constexpr int subwoofer = 4;
  static constexpr int deviceSubwooferSize = 1;

  ControllerOnBox() { resetProgramState(); }
  ~ControllerOnBox() override {
    delegate.removeListener(&changes);
    resetProgramState();
  }

  void SetUp() override { delegate.addListener(&changes); }

  // Opens the box on this firmware and takes the project; logs start empty.
  void connect(uint8_t major, uint8_t minor, uint16_t model = VOQ_MODEL_VOQ08A) {
    sim::Persona persona = sim::defaultPersona(model);
    persona.setFirmware(major, minor);
    box.setPersona(persona);
    CALProgramState& s = state();
    ASSERT_EQ(voq_open(&s.deviceRecord), VOQ_OK);
    s.deviceHandle = &s.deviceRecord;
    s.currentCalibration.outputs[subwoofer].spk_size = deviceSubwooferSize;
    takeProject();
    box.clearLogs();
  }

  // The project without a box.
  void takeProject() {
    CALProgramState& s = state();
    MeasurementSettings& m = s.live.measurement;
    m.nchan_spk = loudspeakers;
    m.nchan_mic = 1;
    m.sfreq_Hz = 48000.0f;
    for (int j = 0; j < PROJECT_MAX_SPEAKERS; ++j) m.chmap_spk[j] = j;
    m.subs = 1u << subwoofer;
    s.live.main.spk_include = (1u << loudspeakers) - 1;
    s.live.main.mic_include = 1;
    s.live.main.spk_select = 0;
    s.live.main.eq_select = -1;
    s.live.main.preset = -1;
    DspParams& d = s.live.dsp;
    d.neq = 10;
    for (auto& channel : d.eq_cells)
      for (EqCell& cell : channel) cell = EqCell{0, 1000.0f, 0.0f, 1.0f};
    d.spk_size[subwoofer] = deviceSubwooferSize;
    d.cross_over_1 = DspCrossover{3, 80.0f, 0, 0, 0, 0};
    d.cross_over_2 = DspCrossover{5, 120.0f, 0, 0, 0, 0};
    d.bass_freq = 100.0f;
    d.treble_freq = 8000.0f;
    for (int b = 0; b < DSP_CLARITY_BANDS; ++b) {
      d.er_ms[b] = 40.0f;
      d.r_gain_dB[b] = -3.0f;
      d.r_rt60_ms[b] = 800.0f;
    }
    s.deviceCopy = d;
    s.saved = s.live;
    delegate.workingState = s.live;
  }

  static CALProgramState& state() { return programState(); }
  static ProjectState& live() { return programState().live; }

  // The writes the box took since the last clearLogs(), one line each:
  // "group,index" and the payload bytes in hex up to the last non-zero one.
  std::vector<std::string> writes() const {
    std::vector<std::string> lines;
    for (const sim::WriteRecord& w : box.writeLog()) {
      std::string line = std::to_string(w.group) + "," + std::to_string(w.index);
      size_t end = w.payload.size();
      while (end > 0 && w.payload[end - 1] == 0) --end;
      for (size_t i = 0; i < end; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02x", w.payload[i]);
        line += hex;
      }
      lines.push_back(line);
    }
    return lines;
  }

  testsupport::ScratchEnvironment scratch;
  sim::VirtualClockScope clock;
  sim::Box box{sim::defaultPersona(VOQ_MODEL_VOQ08A)};
  sim::BoxBackendScope backend{box};
  testsupport::ScriptedUiForTest ui;
  CALDelegate delegate;
  ChangeRecorder changes;
};

using Lines = std::vector<std::string>;
