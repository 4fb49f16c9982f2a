/*
 * Turns the link's system-exclusive messages into reports for the listeners. handleSysEx hands
 * each message to the parser, which calls back into this same object through trackerListener; the
 * callbacks then run through the listener list. The list holds plain pointers that are not owned,
 * so a listener must outlive the ports' open time.
 */
#include "TrackerDriver.h"

namespace Midi {

TrackerDriver::TrackerDriver(std::string primaryName, std::string alternativeName,
                             std::shared_ptr<PortBackend> backend)
    : MidiDuplex(std::move(primaryName), std::move(alternativeName), std::move(backend)) {}

// The input stops before the listener list goes away, and no listener hears
// about this closing.
TrackerDriver::~TrackerDriver() { releasePorts(); }

void TrackerDriver::sendSysEx(const uint8_t* bytes, size_t count) {
  if (output) output->sendMessageNow(bytes, count);
}

// The bytes come without F0 and the end byte, whereas sendSysEx takes messages with both.
void TrackerDriver::handleSysEx(const uint8_t* bytes, uint64_t count) {
  if (Tracker::readSysEx(bytes, count, settings, *trackerListener) == Tracker::Report::other)
    trackerOtherMessage(bytes, count);
}

void TrackerDriver::connectionStateChanged() {
  // Only state 3 asks for the settings; the query leaves before any listener hears of the state
  // and can send messages of its own.
  if (state() == 3) sendSysEx(Tracker::kSettingsQuery);
  for (auto* listener : listeners) listener->trackerStateChanged(state());
}

void TrackerDriver::trackerOtherMessage(const uint8_t*, uint64_t) {}

void TrackerDriver::trackerOrientationChanged(float yaw, float pitch, float roll) {
  for (auto* listener : listeners) listener->trackerOrientationChanged(yaw, pitch, roll);
}

void TrackerDriver::trackerQuaternionChanged(float a, float b, float c, float d) {
  for (auto* listener : listeners) listener->trackerQuaternionChanged(a, b, c, d);
}

void TrackerDriver::trackerMatrixChanged(const float* values) {
  for (auto* listener : listeners) listener->trackerMatrixChanged(values);
}

void TrackerDriver::trackerRateChanged(int rateCode) {
  for (auto* listener : listeners) listener->trackerRateChanged(rateCode);
}

void TrackerDriver::trackerSettingsChanged(const Tracker::Settings* record) {
  for (auto* listener : listeners) listener->trackerSettingsChanged(record);
}

}  // namespace Midi
