#pragma once
// One run through playrec as the tests of the simulated card make it:
// initialise, play a buffer on the default output and record the default
// input as long, wait for the end on the project clock, terminate.

#include <cstdint>
#include <functional>
#include <vector>

namespace sim {

// Plays `excitation` (`channels` interleaved channels at 48 kHz) in blocks of
// `block` frames and records `rec_channels` inputs as long (none: playback
// alone); `poll` runs every 10 ms with the frames recorded so far. Returns
// the recording, interleaved; empty when a set-up or the start failed. The
// calling thread must take part in the project clock (base::ClockParticipant).
std::vector<float> playAndRecord(const std::vector<float>& excitation, int channels, int rec_channels,
                                 uint32_t block, const std::function<void(int64_t)>& poll = {});

}  // namespace sim
