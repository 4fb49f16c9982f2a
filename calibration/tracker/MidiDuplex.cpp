/*
 * Keeps an input and an output port open to a device listed under one of two names. A timer polls
 * the backend's lists, and the state goes to 1 when the device is found but not opened, 3 when
 * open under the primary name and 2 under the alternative. In state 3 with the watchdog on,
 * incoming messages push the timer back, and a full interval of silence closes the ports.
 */
#include "MidiDuplex.h"

#include <algorithm>

#include "base/clock.h"

namespace Midi {

namespace {

constexpr int kPollTimer = 0;
constexpr uint8_t kSysExStart = 0xF0;
constexpr uint64_t kSilenceLimitUs = uint64_t{MidiDuplex::kPollIntervalMs} * 1000;

}  // namespace

MidiDuplex::MidiDuplex(std::string primaryName, std::string alternativeName,
                       std::shared_ptr<PortBackend> backend)
    : primaryName(std::move(primaryName)),
      alternativeName(std::move(alternativeName)),
      backend(std::move(backend)) {
  startTimer(kPollTimer, kPollIntervalMs);
}

// The ports go first: an incoming message may restart the timer, so it is stopped only after the
// input. Unlike closePorts, releasePorts announces nothing.
MidiDuplex::~MidiDuplex() {
  releasePorts();
  stopTimer(kPollTimer);
}

MidiDuplex::Lookup MidiDuplex::findDevices() const {
  Lookup lookup;
  const PortList outputs = backend->listOutputs();
  lookup.outputIdentifier = findIdentifierByName(outputs, primaryName);
  if (lookup.outputIdentifier.empty()) {
    lookup.alternative = true;
    lookup.outputIdentifier = findIdentifierByName(outputs, alternativeName);
  }
  if (lookup.outputIdentifier.empty()) return lookup;
  // The input is sought under the name that matched the output, so a primary output without its
  // input does not lead to the alternative pair.
  lookup.inputIdentifier =
      findIdentifierByName(backend->listInputs(), lookup.alternative ? alternativeName : primaryName);
  return lookup;
}

std::string MidiDuplex::findIdentifierByName(const PortList& devices, const std::string& name) {
  const auto found = std::find_if(devices.begin(), devices.end(),
                                  [&](const PortInfo& device) { return device.name == name; });
  return found == devices.end() ? std::string() : found->identifier;
}

bool MidiDuplex::openPorts() {
  const Lookup lookup = findDevices();
  // Closes the old pair even when the lookup found nothing, and leaves state 0, so an earlier
  // connection cannot make the result true.
  closePorts();
  if (lookup.found()) {
    output = backend->openOutput(lookup.outputIdentifier);
    input = backend->openInput(lookup.inputIdentifier, *this);
    if (output && input) {
      // A full interval before the first watchdog tick, so the device has
      // time to answer.
      lastActivityUs = base_clock_now_us();
      startTimer(kPollTimer, kPollIntervalMs);
      input->start();
      announce(lookup.alternative ? 2 : 3);
    }
  }
  return currentState == 2 || currentState == 3;
}

void MidiDuplex::releasePorts() {
  if (input) {
    input->stop();
    input.reset();
  }
  output.reset();
  currentState = 0;
}

void MidiDuplex::closePorts() {
  const bool wasOpenOrFound = currentState != 0;
  releasePorts();
  if (wasOpenOrFound) connectionStateChanged();
}

void MidiDuplex::timerCallback(int timerId) {
  if (timerId != kPollTimer) return;
  if (currentState == 3) {
    if (watchdog) closeWhenSilent();
    return;
  }
  if (findDevices().found()) {
    // A device open under the alternative name stays in use even when the primary one appears.
    if (currentState == 2) return;
    if (autoOpen)
      openPorts();
    else if (currentState == 0)
      announce(1);
  } else if (currentState == 1 || currentState == 2) {
    // In state 2 the ports stay open until the next close or open.
    announce(0);
  }
}

void MidiDuplex::closeWhenSilent() {
  const uint64_t lastUs = lastActivityUs;
  const uint64_t nowUs = base_clock_now_us();
  const uint64_t silentUs = nowUs > lastUs ? nowUs - lastUs : 0;
  if (silentUs < kSilenceLimitUs) {
    // Rounded up to whole milliseconds: 1500 us left gives 2 ms, where rounding down would tick
    // before the limit.
    startTimer(kPollTimer, static_cast<int>((kSilenceLimitUs - silentUs + 999) / 1000));
    return;
  }
  startTimer(kPollTimer, kPollIntervalMs);  // the poll goes on at its own interval
  closePorts();
}

void MidiDuplex::handleIncomingMidi(const uint8_t* bytes, size_t count) {
  lastActivityUs = base_clock_now_us();
  if (watchdog) startTimer(kPollTimer, kPollIntervalMs);
  // Shorter messages carry nothing to hand on (and a SysEx message needs
  // its two frame bytes before its length means anything).
  if (count < 2) return;
  // F0 01 02 F7 is handed on as the two bytes 01 02, and F0 F7 as length 0.
  if (bytes[0] == kSysExStart)
    handleSysEx(bytes + 1, count - 2);
  else
    handleMessage(bytes, count);
}

void MidiDuplex::announce(int newState) {
  currentState = newState;
  connectionStateChanged();
}

void MidiDuplex::handleSysEx(const uint8_t*, uint64_t) {}
void MidiDuplex::handleMessage(const uint8_t*, size_t) {}
void MidiDuplex::connectionStateChanged() {}

}  // namespace Midi
