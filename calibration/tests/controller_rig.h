#pragma once
// The controller on its own, constructed directly (no application object),
// against the simulated box (a VOQ08A, or the model a test connects) and
// sound card, in virtual time, with scripted dialogs and preferences in a
// scratch folder; the program-wide state is reset before and after. The box
// stays closed until a test connects it: connect() opens it as the program
// holds it, connectWithProject() also takes a small project as read from it
// (takeProject: five loudspeakers on outputs 0..4, output 4 a subwoofer, ten
// Off cells per loudspeaker, the device copy equal to the live mixer record).

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "sim/box.h"
#include "sim/clock.h"
#include "sim/sound_card.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

// Records the change types the controller announces.
struct ChangeRecorder final : CALDelegate::Listener {
  std::vector<int> types;
  void delegateChanged(int changeType) override { types.push_back(changeType); }
};

class ControllerRig : public ::testing::Test {
 protected:
  using Bytes = std::vector<uint8_t>;
  struct Firmware {
    uint8_t major, minor;
  };

  static constexpr int loudspeakers = 5;
  static constexpr int subwoofer = 4;
  static constexpr int deviceSubwooferSize = 1;

  static constexpr const char* deviceErrorTitle = "An error occurred while communicating with VOQ.\n";
  static constexpr const char* deviceErrorMessage =
      "Please reconnect VOQ and retry.\nIf you go to Offline Mode now your VOQ will be left in an "
      "inconsistent "
      "state.";

  ControllerRig() {
    resetProgramState();
    card.install();
    installPreferences(&preferences);
    delegate = std::make_unique<CALDelegate>();
  }
  ~ControllerRig() override {
    if (delegate) delegate->removeListener(&changes);
    delegate.reset();
    resetProgramState();
    installPreferences(nullptr);
  }

  // The change recorder joins the listeners here, after those the fixture's
  // construction added, when the fixture asked for it.
  void SetUp() override {
    if (recordChanges) delegate->addListener(&changes);
  }

  // Opens the box with this firmware as the program holds it; the logs start
  // empty.
  void connect(Firmware firmware, uint16_t model = VOQ_MODEL_VOQ08A) {
    sim::Persona persona = sim::defaultPersona(model);
    persona.setFirmware(firmware.major, firmware.minor);
    connectAs(persona);
  }
  // Opens the box as this persona.
  void connectAs(const sim::Persona& persona) {
    box.setPersona(persona);
    CALProgramState& program = programState();
    ASSERT_EQ(voq_open(&program.deviceRecord), VOQ_OK);
    program.deviceHandle = &program.deviceRecord;
    box.clearLogs();
  }
  // Opens the box and takes the project as read from it; logs start empty.
  void connectWithProject(Firmware firmware, uint16_t model = VOQ_MODEL_VOQ08A) {
    connect(firmware, model);
    state().currentCalibration.outputs[subwoofer].spk_size = deviceSubwooferSize;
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
    internals(*delegate).workingState = s.live;
  }

  static CALProgramState& state() { return programState(); }
  static ProjectState& live() { return programState().live; }

  // The values written to the session flag, in order.
  Bytes sessionFlagWrites() const {
    Bytes values;
    for (const sim::WriteRecord& w : box.writeLog())
      if (w.group == 2 && w.index == 20) values.push_back(w.payload[0]);
    return values;
  }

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

  // How often a dialog of this kind and title was shown.
  int count(const juce::String& kind, const juce::String& title) {
    int n = 0;
    for (const auto& shown : ui->shown()) n += shown.kind == kind && shown.title == title;
    return n;
  }

  testsupport::ScratchEnvironment scratch;
  sim::VirtualClockScope clock;
  sim::Box box{sim::defaultPersona(VOQ_MODEL_VOQ08A)};
  sim::BoxBackendScope backend{box};
  testsupport::ScriptedUiForTest ui;
  sim::SoundCard card;
  CALPreferences preferences{"VOQ Calibration"};
  std::unique_ptr<CALDelegate> delegate;
  bool recordChanges = false;  // set by a fixture whose tests read `changes`
  ChangeRecorder changes;
};

using Lines = std::vector<std::string>;
