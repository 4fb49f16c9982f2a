/*
 * Places the box in a default room and connects its audio card to that room. The scene, chosen by
 * the persona's speaker format and model code, gives the room its number of positions and is then
 * placed in it.
 */
#include "sim/simulated_audio.h"

#include "sim/default_room.h"

namespace sim {
namespace {

constexpr float kNoiseFloorDbfs = -90.0f;

SceneResponses defaultScene(const Box& box) {
  const Persona persona = box.persona();
  return buildScene(defaultRoomScene(persona.settings.setup.speaker_format, persona.modelCode));
}

std::unique_ptr<Room> roomFor(const SceneResponses& scene) {
  Room::Settings settings;
  settings.positions = static_cast<int>(scene.taps.size());
  settings.noise_dbfs = kNoiseFloorDbfs;
  settings.microphone_gain_db = SimulatedAudio::kMicrophoneGainDb;
  settings.advance_each_stream = true;
  auto room = std::make_unique<Room>(settings);
  placeScene(*room, scene);
  return room;
}

}  // namespace

// room_ is built from scene_, so scene_ has to come first among the class's members.
SimulatedAudio::SimulatedAudio(Box& box)
    : box_(box), scene_(defaultScene(box)), room_(roomFor(scene_)), routing_(box) {
  card_.setRoom(room_.get());
  connectBoxToRoom(box_, routing_, *room_, card_);
  card_.install();
}

SimulatedAudio::~SimulatedAudio() { box_.setFrameCounterSource({}); }

}  // namespace sim
