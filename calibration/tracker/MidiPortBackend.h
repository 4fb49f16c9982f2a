#pragma once
// Which MIDI port backend the program's links use: the framework's MIDI
// devices, unless another one (the simulated head tracker) was installed.
// Called on the message thread.

#include <memory>

#include "midi_port.h"

namespace sim {
class HeadTracker;
}

namespace Midi {

std::shared_ptr<PortBackend> installedPortBackend();

// Links made afterwards use `backend`; null returns to the framework's devices.
void installPortBackend(std::shared_ptr<PortBackend> backend);

// For --simulate: a simulated head tracker, present under its normal name.
std::shared_ptr<sim::HeadTracker> installSimulatedHeadTracker();

}  // namespace Midi
