#pragma once
// The simulated sound card and room of a program run with --simulate: the
// card's default device table behind playrec, the default room of the box's
// loudspeaker format (sim/default_room.h) with a noise floor of -90 dBFS, and
// the box between the card's outputs and the loudspeakers. The microphone
// moves on to the next position with each recording stream.
//
// Install it before playrec_init and keep it while playrec may run a stream.

#include <memory>

#include "sim/box.h"
#include "sim/box_room_routing.h"
#include "sim/room.h"
#include "sim/room_scene.h"
#include "sim/sound_card.h"

namespace sim {

class SimulatedAudio {
 public:
  // The microphone's preamplifier, set as a user sets it: sweeps at the
  // program's default levels peak well inside the test sweep's accepted range.
  static constexpr float kMicrophoneGainDb = -10.0f;

  // Installs the card behind playrec, with the room the box feeds.
  explicit SimulatedAudio(Box& box);
  // Uninstalls the card and detaches it from the box.
  ~SimulatedAudio();
  SimulatedAudio(const SimulatedAudio&) = delete;
  SimulatedAudio& operator=(const SimulatedAudio&) = delete;

  // The room's responses with their truth.
  const SceneResponses& scene() const { return scene_; }
  // For tests that follow a run: the box, the room (to move the microphone)
  // and the card (what the program played).
  Box& box() { return box_; }
  Room& room() { return *room_; }
  SoundCard& card() { return card_; }

 private:
  Box& box_;
  const SceneResponses scene_;
  std::unique_ptr<Room> room_;
  const BoxRoomRouting routing_;
  SoundCard card_;
};

}  // namespace sim
