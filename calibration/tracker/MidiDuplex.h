#pragma once
// A MIDI link to one external device found by the name of its ports: an
// output and an input of the same name. Timer 0 polls every 600 ms and
// reports whether the device is absent (state 0), found (1) or open under its
// alternative (2) or primary name (3); opened on the primary name, a link that
// receives nothing for 600 ms is closed again (the watchdog). Incoming
// messages go to the derived class, split into system-exclusive messages and
// all others; the link itself never parses or sends.
//
// Opening and every incoming message restart timer 0. The framework's timer
// may still fire up to about 100 ms early after a restart, so the watchdog
// also measures the silence on the project clock (base/clock.h) and, when
// the tick came early, waits for the rest.
//
// Threads: construction, destruction, opening, closing and the timer run on
// the message thread, and only there do the state and the ports change.
// handleSysEx and handleMessage run on the backend's MIDI input thread. Once
// closePorts (or the destructor) returned, neither runs or starts.

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <string>

#include "MidiPortBackend.h"
#include "midi_port.h"

namespace Midi {

class MidiDuplex : public juce::MultiTimer, private InputCallback {
 public:
  static constexpr int kPollIntervalMs = 600;

  struct Lookup {
    bool alternative = false;  // the outputs lacked the primary name
    std::string outputIdentifier;
    std::string inputIdentifier;
    bool found() const { return !outputIdentifier.empty() && !inputIdentifier.empty(); }
  };

  MidiDuplex(std::string primaryName, std::string alternativeName,
             std::shared_ptr<PortBackend> backend = installedPortBackend());
  ~MidiDuplex() override;
  MidiDuplex(const MidiDuplex&) = delete;
  MidiDuplex& operator=(const MidiDuplex&) = delete;

  // Looks the device up, closes what is open and opens both ports; true when
  // the link is open afterwards (state 2 or 3).
  bool openPorts();
  // Stops and releases the input, releases the output; state 0, announced
  // when it was not 0.
  void closePorts();

  // The outputs decide between the two names; the input must carry the same.
  Lookup findDevices() const;
  // Identifier of the first port whose name equals `name` exactly, else "".
  static std::string findIdentifierByName(const PortList& devices, const std::string& name);

  void timerCallback(int timerId) override;

  int state() const { return currentState; }

  // The program leaves both as they are; tests try the other settings.
  bool autoOpen = false;
  std::atomic<bool> watchdog{true};

 protected:
  // One complete system-exclusive message without its F0 and last byte.
  virtual void handleSysEx(const uint8_t* bytes, uint64_t count);
  // Any other message of at least 2 bytes.
  virtual void handleMessage(const uint8_t* bytes, size_t count);
  // Called right after the state changed.
  virtual void connectionStateChanged();

  // Closes the ports and sets state 0 without announcing it: for the
  // destructors, where no listener is to hear about the closing.
  void releasePorts();

  // The open output, or null; the derived class sends through it.
  std::unique_ptr<OutputPort> output;

 private:
  void handleIncomingMidi(const uint8_t* bytes, size_t count) override;
  void closeWhenSilent();
  void announce(int newState);

  const std::string primaryName;
  const std::string alternativeName;
  const std::shared_ptr<PortBackend> backend;
  std::unique_ptr<InputPort> input;
  int currentState = 0;
  // Project-clock time of the opening or of the last message received.
  std::atomic<uint64_t> lastActivityUs{0};
};

}  // namespace Midi
