/*
 * Keeps one process-wide backend pointer, created on first use, which a MidiDuplex link receives
 * through its default argument when it is made.
 */
#include "MidiPortBackend.h"

#include "JuceMidiPorts.h"
#include "sim/head_tracker.h"

namespace Midi {

namespace {

std::shared_ptr<PortBackend>& installedBackend() {
  static std::shared_ptr<PortBackend> backend;
  return backend;
}

}  // namespace

std::shared_ptr<PortBackend> installedPortBackend() {
  if (installedBackend() == nullptr) installedBackend() = std::make_shared<JuceMidiPorts>();
  return installedBackend();
}

void installPortBackend(std::shared_ptr<PortBackend> backend) { installedBackend() = std::move(backend); }

std::shared_ptr<sim::HeadTracker> installSimulatedHeadTracker() {
  auto tracker = std::make_shared<sim::HeadTracker>(sim::TrackerPresence::Normal);
  // The installed pointer and the caller share ownership, so the tracker lives while either holds
  // it.
  installPortBackend(tracker);
  return tracker;
}

}  // namespace Midi
