#pragma once
// How the framework's MIDI port names on Linux become the names a link looks
// for. The ALSA sequencer names a USB device's port after its client with
// " MIDI " and a number ("Head Tracker MIDI 1"); such a port is listed under
// its client's name ("Head Tracker"), every other port under its own name.

#include <string>

namespace Midi {

std::string listedPortName(const std::string& portName, const std::string& clientName);

}  // namespace Midi
