#pragma once
// An OSC receiver that obeys one peer. It binds a UDP port of every
// interface without address reuse, so a second program cannot bind the port
// beside it, and takes datagrams only from the peer's host, resolved once
// when the port opens (a host name such as "localhost" stands for the
// addresses it resolves to). Datagrams from any other address are dropped,
// with one warning line per sending address on standard error.
//
// Datagrams are read on a thread of the receiver's own; each one that holds
// one well-formed OSC message goes to the listener on the message thread.
// Bundles are dropped; malformed datagrams are dropped with a warning line.

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>
#include <unordered_set>
#include <vector>

class OscPeerReceiver final : private juce::MessageListener {
 public:
  using Listener = juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>;

  explicit OscPeerReceiver(Listener& listener);
  ~OscPeerReceiver() override;
  OscPeerReceiver(const OscPeerReceiver&) = delete;
  OscPeerReceiver& operator=(const OscPeerReceiver&) = delete;

  // Starts receiving on `port` from `peerHost` only. False, with a warning
  // line, when the host does not resolve or the port cannot be bound.
  bool connect(int port, const juce::String& peerHost);
  // Stops the thread and closes the port; no message is delivered after it.
  void disconnect();
  bool isConnected() const { return socketFd >= 0; }

 private:
  void run();
  void dropStranger(uint32_t address);
  void handleMessage(const juce::Message& message) override;

  Listener& listener;
  int socketFd = -1;
  int boundPort = 0;
  juce::String peerName;
  std::vector<uint32_t> peerAddresses;         // network byte order
  std::unordered_set<uint32_t> warnedSenders;  // the receiving thread's own
  std::atomic<bool> running{false};
  std::thread thread;
};

// The OSC 1.0 message a datagram holds, with arguments of the types i, f, s
// and b; nothing for a bundle or a datagram that is not exactly one
// well-formed message (an address of printable ASCII, strings of valid
// UTF-8).
std::optional<juce::OSCMessage> decodeOscMessage(const uint8_t* data, size_t size);
