#pragma once
// Room scenes: loudspeakers and microphone positions in a shoebox room,
// turned into the responses of the room model (sim/room.h) together with
// their ground truth.
//
// The response from loudspeaker s to microphone position d holds
// - the direct sound, distance / 343 m/s after the feed (plus the scene's
//   delay), of gain sensitivity / distance, with the loudspeaker's polarity;
// - the strongest first-order wall reflections (image sources), each of gain
//   wall_reflection * sensitivity / image distance, same polarity;
// - a tail of decaying noise from tail_onset_ms after the direct sound, whose
//   level falls by 60 dB in the RT60 of each band (kRoomBandEdgesHz);
// - small impulses early_impulses_ms before the direct sound, if asked for;
// and a subwoofer's whole response is low-passed (fourth-order
// Linkwitz-Riley). Fractional delays are windowed-sinc interpolated.

#include <array>
#include <cstdint>
#include <vector>

namespace sim {

class Room;

constexpr double kSpeedOfSoundMps = 343.0;
constexpr int kRoomBands = 4;
// Edges between the tail's bands: 20-90, 90-600, 600-4000, 4000 Hz and up.
constexpr std::array<double, kRoomBands - 1> kRoomBandEdgesHz{90.0, 600.0, 4000.0};

// A point in the room, metres from the corner: x across, y along (the front
// wall at y = length), z up.
struct RoomPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

struct SceneLoudspeaker {
  int output = 0;  // the box output (the room's loudspeaker index) it is wired to
  RoomPoint position;
  float sensitivity_db = 0.0f;  // level of the direct sound at 1 m
  bool inverted = false;        // wired with the wrong polarity
  bool subwoofer = false;       // low-passed at the scene's subwoofer cut-off
};

struct RoomScene {
  double sample_rate = 48000.0;
  RoomPoint size{6.0, 7.0, 2.7};  // width, length, height
  std::vector<SceneLoudspeaker> loudspeakers;
  std::vector<RoomPoint> positions;  // microphone positions
  int reflections = 3;               // strongest first-order reflections per path, 0..6
  float wall_reflection = 0.35f;     // pressure reflection coefficient of every wall
  std::array<float, kRoomBands> rt60_ms{280.0f, 250.0f, 210.0f, 170.0f};
  float tail_db = -30.0f;      // the tail's RMS per sample at its onset, against the direct sound
  float tail_onset_ms = 4.0f;  // after the direct sound
  float subwoofer_lowpass_hz = 120.0f;
  double delay_ms = 0.0;                 // added to every path; raised as far as the early impulses need
  std::vector<float> early_impulses_ms;  // impulses this long before the direct sound
  float early_impulse_db = -40.0f;       // their level against the direct sound
  uint32_t seed = 1;                     // of the tails' noise
};

// The direct sound of one path.
struct PathTruth {
  double delay_ms = 0.0;  // arrival after the loudspeaker's feed
  double gain_db = 0.0;   // for a subwoofer: below its low-pass
  bool inverted = false;
};

struct SceneTruth {
  std::vector<std::vector<PathTruth>> paths;  // [position][loudspeaker of the scene]
  std::array<float, kRoomBands> rt60_ms{};
  double delay_ms = 0.0;  // the delay every path got beyond its distance

  // Path (position, loudspeaker) against the reference path, as a
  // calibration reports it: delay and gain differences, opposite polarity.
  PathTruth relative(int position, int loudspeaker, int reference_position = 0,
                     int reference_loudspeaker = 0) const;
};

struct SceneResponses {
  std::vector<int> outputs;                           // per loudspeaker of the scene
  std::vector<std::vector<std::vector<float>>> taps;  // [position][loudspeaker], at the scene's rate
  SceneTruth truth;
};

// The responses of a scene and their truth. Deterministic for a seed.
// @test RoomScene.*
SceneResponses buildScene(const RoomScene& scene);

// Sets the responses in the room (loudspeaker on its output, microphone 0);
// the room needs a position for each of the scene's. Only while no stream runs.
void placeScene(Room& room, const SceneResponses& responses);

}  // namespace sim
