#include "MidiPortBackend.h"

#include "JuceMidiPorts.h"
#include "sim/head_tracker.h"

namespace Midi {

namespace {

std::shared_ptr<PortBackend>& installed() {
  static std::shared_ptr<PortBackend> backend;
  return backend;
}

}  // namespace

std::shared_ptr<PortBackend> installedPortBackend() {
  if (installed() == nullptr) installed() = std::make_shared<JuceMidiPorts>();
  return installed();
}

void installPortBackend(std::shared_ptr<PortBackend> backend) { installed() = std::move(backend); }

std::shared_ptr<sim::HeadTracker> installSimulatedHeadTracker() {
  auto tracker = std::make_shared<sim::HeadTracker>(sim::TrackerPresence::Normal);
  installPortBackend(tracker);
  return tracker;
}

}  // namespace Midi
