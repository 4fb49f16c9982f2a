#pragma once
// A simulated OSC peer for tests: a UDP socket bound to 127.0.0.1 (or
// another loopback address) on a port the system chooses, that sends single
// messages and collects what arrives.
// It receives on a thread of its own and keeps every message in order.
//
// The waits take an optional step that runs while the peer waits (a GUI test
// passes one that runs the message loop a little, since the program handles
// OSC on its message thread); without one the peer just sleeps in short steps.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/osc_codec.h"

namespace sim::osc {

using WaitStep = std::function<void()>;

// One dsp_params transfer: a start message, string chunks, a stop message.
struct DspParamsTransfer {
  std::string error;  // empty when the transfer was complete and in order
  int32_t startValue = 0;
  std::vector<std::string> chunks;
  int32_t stopCount = 0;
  std::string text;  // the chunks joined
};

class Peer {
 public:
  // Bound to `host`, a numeric IPv4 address. Throws std::system_error when
  // no socket can be bound there.
  explicit Peer(const std::string& host = "127.0.0.1");
  ~Peer();
  Peer(const Peer&) = delete;
  Peer& operator=(const Peer&) = delete;

  uint16_t port() const;

  // Sends to 127.0.0.1:toPort from the peer's own address and port.
  bool send(const Message& message, uint16_t toPort);
  bool sendDatagram(const std::vector<uint8_t>& datagram, uint16_t toPort);

  // Waits for the next expected.size() messages and compares them, in order,
  // with `expected` (address, type and value). Returns "" when they match,
  // else what differs or what arrived before the time-out. The compared
  // messages are taken either way.
  std::string expect(const std::vector<Message>& expected, std::chrono::milliseconds timeout,
                     const WaitStep& whileWaiting = {});

  // Takes the next transfer: "/kestrova/dsp_params_start" i, any number of
  // "/kestrova/dsp_params" s, "/kestrova/dsp_params_stop" i.
  DspParamsTransfer collectDspParams(std::chrono::milliseconds timeout, const WaitStep& whileWaiting = {});

  // Every message not yet taken, in arrival order (taken by this call).
  std::vector<Message> takeReceived();
  // Datagrams that were not one well-formed message.
  uint64_t undecodableCount() const;

  class Receiver;

 private:
  std::unique_ptr<Receiver> receiver;
};

}  // namespace sim::osc
