#pragma once
// The controller against the simulated VOQ08A, sound card and room, in
// virtual time, with scripted dialogs, for the measurement workflow: the box
// sits between the card's outputs 0 and 1 and its loudspeakers, microphone 0
// is the card's input 0, and the live project measures at 48 kHz with a 1 s
// sweep and a 1 s pad through "Sim Duplex 8x8".
//
//   TEST_F(MeasurementRig, ...) {
//     buildRoom(3);                          // three microphone positions
//     addPath(0, 0, 100.0, 0.25f);           // position 0, loudspeaker 0: delay, gain
//     openProject(3, 2);                     // 3 positions, 2 loudspeakers
//     expectPositionPrompt(0, "S");          // moves the microphone as it answers
//     delegate->newMeasurement();
//   }

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "sim/box.h"
#include "sim/box_room_routing.h"
#include "sim/clock.h"
#include "sim/room.h"
#include "sim/sound_card.h"
#include "testsupport/gui.h"
#include "testsupport/scratch.h"

// Writes a name into one of a project's fixed-size name fields, zero-padded.
void setName(char* slot, const char* name);

// What the box's switch may lag behind its point: a poll and an audio block.
constexpr int kSwitchLagFrames = 1024;

class MeasurementRig : public ::testing::Test {
 protected:
  static constexpr double kSampleRate = 48000.0;
  static constexpr int kSegment = 96000;  // 1 s sweep and 1 s pad

  MeasurementRig();
  ~MeasurementRig() override;

  // The room with this many microphone positions, the box in it.
  void buildRoom(int positions, const sim::Room::Settings& base = {});
  // A direct path from a loudspeaker (box output) to microphone 0 at a position.
  void addPath(int position, int loudspeaker, double delayFrames, float gain);

  // Opens the box as the program holds it, initialises the sound card and
  // makes the controller.
  void connectBox();
  // Connects the box and the sound card and sets up a project of `positions`
  // microphone positions and `speakers` loudspeakers on the box's outputs
  // 0, 1, ...; the calibration library is set up from it.
  void openProject(int positions, int speakers);
  // Applies changes of the live settings as the program would before a
  // measurement: filters and library set up afresh, the working copy equal.
  void applyLiveSettings();

  // Answers the prompt for microphone position d (from 0) and moves the
  // microphone there; "Repeat Previous Measurement" moves it back one.
  void expectPositionPrompt(int d, const char* name, const char* button = "Continue");
  void expectAllDone(const char* button = "Continue");

  // Mode writes the box logged, in order.
  std::vector<int> modeLog() const;
  // Texts of the alerts shown so far, in order.
  juce::StringArray alertMessages();

  MeasurementSettings& live() { return programState().live.measurement; }
  // The stored recording of a (position, loudspeaker) pair.
  const float* segment(int position, int loudspeaker) const;

  testsupport::ScratchEnvironment scratch;
  sim::VirtualClockScope clock;
  sim::Box box{sim::defaultPersona(VOQ_MODEL_VOQ08A)};
  sim::BoxBackendScope backend{box};
  testsupport::ScriptedUiForTest ui;
  sim::BoxRoomRouting routing{box};
  std::unique_ptr<sim::Room> room;
  std::vector<std::vector<std::vector<float>>> responses;  // [position][loudspeaker]
  sim::SoundCard card;
  std::unique_ptr<CALDelegate> delegate;
};
