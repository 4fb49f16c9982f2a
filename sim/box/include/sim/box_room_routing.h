#pragma once
// The simulated box as the room model sees it (sim/room.h): its measurement
// mode, read lock-free at every audio block. The box keeps no loudspeaker
// format or output calibration yet, so normal operation sends the left input
// to output 0 and the right input to output 1, without trim.

#include "sim/box.h"
#include "sim/box_routing.h"
#include "sim/sound_card.h"

namespace sim {

class BoxRoomRouting : public BoxRouting {
 public:
  explicit BoxRoomRouting(const Box& box) : box_(box) {}

  int measurementMode() const override { return box_.measurementMode().mode; }
  uint16_t leftMap() const override { return 1u << 0; }
  uint16_t rightMap() const override { return 1u << 1; }
  bool trimEnabled() const override { return false; }
  BoxOutputTrim outputTrim(int) const override { return {}; }

 private:
  const Box& box_;
};

// Puts the box in the room between the card's outputs and the loudspeakers,
// and has the box log the card's frame counters with every mode write. The
// routing must outlive the room's use of it.
void connectBoxToRoom(Box& box, const BoxRoomRouting& routing, Room& room, const SoundCard& card);

}  // namespace sim
