#pragma once
// The room a simulated box of a model plays into by default: one loudspeaker
// per output its loudspeaker format uses, placed where its channel belongs
// around the listening spot (copies of a channel and further subwoofers a
// little further round), and four microphone positions around that spot.
// The right surround loudspeaker is wired with the wrong polarity.

#include "sim/room_scene.h"
#include "voq_speakers.h"

namespace sim {

// @test DefaultRoom.*
RoomScene defaultRoomScene(const voq_speaker_format& format, int model_code);

}  // namespace sim
