#pragma once
// The controller on its own, constructed directly (no application object),
// against the simulated VOQ08A and sound card, in virtual time, with scripted
// dialogs and preferences in a scratch folder. The box stays closed until a
// test connects it; the program-wide state is reset at the end.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "CALPreferences.h"
#include "CALProgramState.h"
#include "sim/box.h"
#include "sim/clock.h"
#include "sim/sound_card.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

class ControllerRig : public ::testing::Test {
 protected:
  using Bytes = std::vector<uint8_t>;
  struct Firmware {
    uint8_t major, minor;
  };

  static constexpr const char* deviceErrorTitle = "An error occured while communicating with VOQ.\n";
  static constexpr const char* deviceErrorMessage =
      "Please reconnect VOQ and retry.\nIf you go to Offline Mode now your VOQ will be left in an "
      "inconsistent "
      "state.";

  ControllerRig() {
    card.install();
    installPreferences(&preferences);
    delegate = std::make_unique<CALDelegate>();
  }
  ~ControllerRig() override {
    delegate.reset();
    resetProgramState();
    installPreferences(nullptr);
  }

  // Opens the box with this firmware as the program holds it; the logs start
  // empty.
  void connect(Firmware firmware) {
    sim::Persona persona = sim::defaultPersona(VOQ_MODEL_VOQ08A);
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

  // The model the program works for, as the start-up fixes it (the box's, or
  // the one chosen offline): the program type and the device records at the
  // model's defaults.
  void useModel(int modelCode) {
    CALProgramState& program = programState();
    program.currentModelCode = modelCode;
    delegate->softwareType = CALDelegate::softwareTypeForModel(modelCode);
    voq_control_defaults(&program.currentControl);
    voq_setup_defaults(&program.currentSetup, modelCode);
    voq_inputs_defaults(&program.currentInputs, modelCode);
    voq_presets_defaults(&program.currentPresets);
  }

  // The values written to the session flag, in order.
  Bytes sessionFlagWrites() const {
    Bytes values;
    for (const sim::WriteRecord& w : box.writeLog())
      if (w.group == 2 && w.index == 20) values.push_back(w.payload[0]);
    return values;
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
};
