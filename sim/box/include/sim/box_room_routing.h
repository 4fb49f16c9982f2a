#pragma once
// The simulated box as the room model sees it (sim/room.h): its measurement
// mode, its fl_map and fr_map, and preset 0's trim with the outputs' gains,
// delays and polarities, all read lock-free at every audio block.

#include "sim/box.h"
#include "sim/box_routing.h"
#include "sim/sound_card.h"

namespace sim {

class BoxRoomRouting : public BoxRouting {
 public:
  explicit BoxRoomRouting(const Box& box) : box_(box) {}

  int measurementMode() const override { return box_.measurementMode().mode; }
  uint16_t leftMap() const override { return box_.leftInputMap(); }
  uint16_t rightMap() const override { return box_.rightInputMap(); }
  bool trimEnabled() const override { return box_.trimEnabled(); }
  BoxOutputTrim outputTrim(int output) const override {
    const OutputTrimView view = box_.outputTrim(output);
    return {view.gain_db, view.delay_ms, view.inverted};
  }

 private:
  const Box& box_;
};

// Puts the box in the room between the card's outputs and the loudspeakers,
// and has the box log the card's frame counters with every mode write. The
// routing must outlive the room's use of it.
void connectBoxToRoom(Box& box, const BoxRoomRouting& routing, Room& room, const SoundCard& card);

}  // namespace sim
