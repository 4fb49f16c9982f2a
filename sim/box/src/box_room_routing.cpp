/*
 * Gives the room its routing and the box a frame-counter source that refers to card, which must
 * outlive it.
 */
#include "sim/box_room_routing.h"

#include "sim/room.h"

namespace sim {

void connectBoxToRoom(Box& box, const BoxRoomRouting& routing, Room& room, const SoundCard& card) {
  room.setRouting(&routing);
  box.setFrameCounterSource([&card] { return card.frameCounters(); });
}

}  // namespace sim
