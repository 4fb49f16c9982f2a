#pragma once
// The MIDI seam: the few MIDI operations the head-tracker link needs, in plain
// C++ so that a simulated device needs no framework. Behind it are the
// framework's MIDI devices (calibration/tracker) or the simulated head tracker
// (sim/tracker).
//
// Contract of every backend:
// - The lists are ordered as the system reports them; an identifier is opaque
//   and only used to open the port it came with.
// - An input delivers complete messages on a MIDI input thread of the
//   backend, a system-exclusive message as one F0 ... F7 message. Delivery
//   begins with start(). Once stop() or the port's destructor has returned, no
//   callback runs or starts.
// - Listing and opening happen on one thread (the program's message thread).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Midi {

struct PortInfo {
  std::string name;
  std::string identifier;
};

using PortList = std::vector<PortInfo>;

class InputCallback {
 public:
  virtual ~InputCallback() = default;
  // One complete message of `count` bytes (it may be shorter than a valid
  // message: the bytes are outside input). Runs on the MIDI input thread.
  virtual void handleIncomingMidi(const uint8_t* bytes, size_t count) = 0;
};

class OutputPort {
 public:
  virtual ~OutputPort() = default;
  virtual void sendMessageNow(const uint8_t* bytes, size_t count) = 0;
};

class InputPort {
 public:
  // Stops delivery before the port goes away.
  virtual ~InputPort() = default;
  virtual void start() = 0;
  // Once this returns, no callback of this port runs or starts.
  virtual void stop() = 0;
};

class PortBackend {
 public:
  virtual ~PortBackend() = default;
  virtual PortList listOutputs() = 0;
  virtual PortList listInputs() = 0;
  // Null when the port cannot be opened.
  virtual std::unique_ptr<OutputPort> openOutput(const std::string& identifier) = 0;
  // Null when the port cannot be opened; `callback` must outlive the port.
  virtual std::unique_ptr<InputPort> openInput(const std::string& identifier, InputCallback& callback) = 0;
};

}  // namespace Midi
