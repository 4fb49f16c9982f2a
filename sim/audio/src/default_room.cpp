/*
 * Turns a loudspeaker format into a scene by walking the box outputs, finding each used one's
 * channel and looking up that channel's place in a fixed table. Polar places around the listening
 * spot become room coordinates, kept off the walls. A count per channel, held for one call,
 * spreads outputs that share a channel, so placement depends on output order.
 */
#include "sim/default_room.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

constexpr RoomPoint kListener{3.0, 3.3, 1.2};
constexpr double kWallMargin = 0.2;
constexpr double kSubwooferHeight = 0.3;

// Where a channel's loudspeaker stands: azimuth (degrees, clockwise from the
// front), elevation (degrees), distance from the listening spot (metres).
struct Place {
  double azimuth;
  double elevation;
  double distance;
  float sensitivity_db;
};

// Indexed by channel (VOQ_CH_FL .. VOQ_CH_SUB).
constexpr Place kPlaces[VOQ_CHANNELS] = {
    {-30.0, 0.0, 2.50, 0.0f},   {30.0, 0.0, 2.45, 0.0f},     {0.0, 0.0, 2.30, -1.5f},
    {-110.0, 0.0, 2.00, -3.0f}, {110.0, 0.0, 2.10, -3.0f},   {-150.0, 0.0, 2.40, -3.0f},
    {150.0, 0.0, 2.50, -3.0f},  {-60.0, 0.0, 2.30, -2.0f},   {60.0, 0.0, 2.30, -2.0f},
    {-35.0, 30.0, 2.40, -4.0f}, {35.0, 30.0, 2.30, -4.0f},   {-135.0, 35.0, 2.10, -4.0f},
    {135.0, 35.0, 2.20, -4.0f}, {-160.0, 35.0, 2.20, -4.5f}, {160.0, 35.0, 2.30, -4.5f},
    {-20.0, 0.0, 2.60, 3.0f},
};

// The place of the copy-th further loudspeaker of a channel, inside the walls.
RoomPoint pointOf(const Place& place, int copy, bool subwoofer, const RoomPoint& size) {
  constexpr double kDegree = 3.14159265358979323846 / 180.0;
  // Each copy turns 15 degrees clockwise and stands 0.3 m further out; copy 1 of the place at -20
  // degrees and 2.60 m goes to -5 degrees and 2.90 m.
  const double azimuth = (place.azimuth + 15.0 * copy) * kDegree;
  const double elevation = place.elevation * kDegree;
  const double distance = place.distance + 0.3 * copy;
  const double horizontal = distance * std::cos(elevation);
  // Azimuth 0 points along +y, the front wall, so x takes the sine. For -30 degrees at 2.50 m: x =
  // 3.0 - 1.25 = 1.75, y = 3.3 + 2.165 = 5.465.
  const RoomPoint p{kListener.x + horizontal * std::sin(azimuth),
                    kListener.y + horizontal * std::cos(azimuth),
                    subwoofer ? kSubwooferHeight : kListener.z + distance * std::sin(elevation)};
  // High places can reach this limit: 35 degrees at 2.30 m gives z = 2.52, lowered to 2.5 under
  // the 2.7 m ceiling.
  return {std::clamp(p.x, kWallMargin, size.x - kWallMargin),
          std::clamp(p.y, kWallMargin, size.y - kWallMargin),
          std::clamp(p.z, kWallMargin, size.z - kWallMargin)};
}

}  // namespace

RoomScene defaultRoomScene(const voq_speaker_format& format, int model_code) {
  RoomScene scene;
  scene.positions = {kListener,
                     {kListener.x - 0.4, kListener.y, kListener.z},
                     {kListener.x + 0.4, kListener.y, kListener.z},
                     {kListener.x, kListener.y - 0.4, kListener.z + 0.05}};
  uint32_t subOutputs = 0;
  const uint32_t used =
      voq_speaker_format_outputs(&format, model_code, nullptr, &subOutputs, nullptr, nullptr, nullptr);
  int copies[VOQ_CHANNELS] = {};
  for (int o = 0; o < VOQ_CHANNELS; ++o) {
    const int channel = voq_speaker_channel_of_output(static_cast<unsigned>(o), &format, model_code);
    // The channel is range-checked here because it indexes kPlaces and copies below.
    if (((used >> o) & 1u) == 0 || channel < 0 || channel >= VOQ_CHANNELS) continue;
    const bool subwoofer = ((subOutputs >> o) & 1u) != 0 || channel == VOQ_CH_SUB;
    const Place& place = kPlaces[channel];
    SceneLoudspeaker s;
    s.output = o;
    // The post-increment gives a channel's first loudspeaker copy 0, its unshifted place.
    s.position = pointOf(place, copies[channel]++, subwoofer, scene.size);
    s.sensitivity_db = place.sensitivity_db;
    s.inverted = channel == VOQ_CH_RR;
    s.subwoofer = subwoofer;
    scene.loudspeakers.push_back(s);
  }
  return scene;
}

}  // namespace sim
