#pragma once
// Runs VOQ Calibration in the test process against the simulated box, sound
// card and room, in virtual time, with scripted dialogs.
//
// The shared frame (testsupport/program_fixture.h) gives the scratch
// environment, the virtual clock, the simulated box behind the HID backend
// and the scripted UI. This fixture adds the simulated sound card behind
// playrec's audio backend (the default device table: "Sim Duplex 8x8" is the
// default input and output) and the room it plays into and records from,
// with the box between the card's outputs and the loudspeakers: card outputs
// 0 and 1 are the box's left and right inputs, box output o drives
// loudspeaker o, and microphone 0 is the card's input 0.
//
// A test sets up the room (responses, microphone gain) and the box before
// start(), then works the program and reads what happened:
//
//   class Measuring : public CalibrationApp {};
//   TEST_F(Measuring, ...) {
//     std::vector<float> taps;
//     sim::addPath(taps, 100.0, 0.5f);
//     room.setResponse(0, 0, 0, taps);       // position 0, loudspeaker 0, microphone 0
//     ui->expectAlert("...", "*", "OK");      // dialogs the test expects
//     start();                                // initialise() as main() runs it
//     ...                                     // box.writeLog(), card.captures(), ...
//   }

#include "CALPreferences.h"
#include "CALProgramState.h"
#include "CalibrationToolApplication.h"
#include "MainComponent.h"
#include "MainWindow.h"
#include "playrec.h"
#include "sim/box_room_routing.h"
#include "sim/room.h"
#include "sim/sound_card.h"
#include "testsupport/program_fixture.h"
#include "udp_ports.h"

// The program as it runs, except that a request to quit is counted: ending
// the message loop would end it for every later test of the process.
class CalibrationUnderTest final : public CalibrationToolApplication {
 public:
  int quitRequests = 0;

 protected:
  void endProgram() override { ++quitRequests; }
};

class CalibrationApp : public testsupport::ProgramFixture<CalibrationUnderTest> {
 protected:
  explicit CalibrationApp(const sim::Room::Settings& roomSettings = {}) : room(roomSettings) {
    card.install();
    card.setRoom(&room);
    sim::connectBoxToRoom(box, routing, room, card);
    // The hidden in-car page listens on ports of this test's own, so that
    // programs of tests running side by side do not share them.
    CALPreferences preferences("VOQ Calibration");
    preferences.setValue(CALPreferences::lastReceivePortKey, udpports::freePort());
    preferences.setValue(CALPreferences::lastReceivePort2Key, udpports::freePort());
  }
  // The program stops before the card and the room go.
  ~CalibrationApp() override {
    stop();
    box.setFrameCounterSource({});
  }

  // Stops the program and forgets the program-wide state it left; the next
  // start initialises PortAudio again, on the card of its own test.
  void stop() override {
    if (!app) return;
    ProgramFixture::stop();
    resetProgramState();
    playrec_terminate();
  }

  // Answers an offline start needs after the model choice: the loudspeaker
  // setup, kept as the panel offers it (the 2-output model asks none).
  void expectOfflineSetup(const juce::String& modelButton) {
    if (modelButton != "VOQ 2")
      ui->expectAlert("Choose Loudspeaker Setup", "See Chapter 6 of the Owner's Manual", "Continue");
  }
  // Starts with the box unplugged, offline on this model button.
  void startOffline(const juce::String& modelButton) {
    box.setPresence(sim::Presence::Absent);
    expectOfflineStart(modelButton);
    expectOfflineSetup(modelButton);
    start();
  }

  CalibrationToolApplication::MainWindow& window() { return *app->getMainWindow(); }
  CALDelegate& delegate() { return window().getDelegate(); }
  MainComponent& mainComponent() { return *window().getMainComponent(); }
  bool invoke(juce::CommandID command) { return app->getCommandManager()->invokeDirectly(command, false); }

  sim::Room room;
  sim::BoxRoomRouting routing{box};
  sim::SoundCard card;
};
