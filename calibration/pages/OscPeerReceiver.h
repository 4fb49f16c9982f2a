#pragma once
// An OSC receiver that obeys one peer. It binds a UDP port of every
// interface without address reuse, so a second program cannot bind the port
// beside it, and takes datagrams only from the peer's host (a host name such
// as "localhost" stands for the addresses it resolves to). A peer on this
// machine (a loopback address, or an address of one of its interfaces) is
// taken from any address of this machine, since a program there sends from
// whichever address its route picks. Datagrams from any other address are
// dropped, with one warning line per sending address on standard error.
//
// A host name is looked up on a thread of its own, so the port opens at
// once; datagrams that arrive before the first answer wait for it. A name
// that does not resolve is looked up again every few seconds, and datagrams
// are dropped until it resolves.
//
// Datagrams are read on a thread of the receiver's own; each one that holds
// one well-formed OSC message goes to the listener on the message thread.
// Bundles are dropped; malformed datagrams are dropped with a warning line.

#include <juce_osc/juce_osc.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "MachineAddresses.h"

class OscPeerReceiver final : private juce::MessageListener {
 public:
  using Listener = juce::OSCReceiver::Listener<juce::OSCReceiver::MessageLoopCallback>;

  explicit OscPeerReceiver(Listener& listener);
  ~OscPeerReceiver() override;
  OscPeerReceiver(const OscPeerReceiver&) = delete;
  OscPeerReceiver& operator=(const OscPeerReceiver&) = delete;

  // Starts receiving on `port` from `peerHost` only, without waiting for a
  // host name's look-up. False, with a warning line, when the port cannot
  // be bound.
  bool connect(int port, const juce::String& peerHost);
  // Stops the thread and closes the port; no message is delivered after it.
  void disconnect();
  bool isConnected() const { return socketFd >= 0; }

 private:
  // Shared with the look-up thread, which may outlive the receiver.
  struct PeerLookup;

  static void lookUpPeer(std::shared_ptr<PeerLookup> lookup, int port);
  void run();
  // Takes the look-up's newest answer, if there is one.
  void takePeerAnswer();
  bool obeys(uint32_t sender);
  void dropStranger(uint32_t address);
  void handleMessage(const juce::Message& message) override;

  Listener& listener;
  int socketFd = -1;
  int boundPort = 0;
  juce::String peerName;
  std::shared_ptr<PeerLookup> lookup;
  // The receiving thread's own.
  bool peerAnswered = false;            // the first look-up has ended
  std::vector<uint32_t> peerAddresses;  // network byte order
  MachineAddresses machine;
  std::unordered_set<uint32_t> warnedSenders;

  std::atomic<bool> running{false};
  std::thread thread;
};

// Looks up the IPv4 addresses of a host (network byte order); none when it
// does not resolve.
using HostResolver = std::function<std::vector<uint32_t>(const std::string& host)>;
// The pause between look-ups of a name that does not resolve.
inline constexpr std::chrono::milliseconds peerLookupRetryInterval{5000};
// Receivers connected from now on look peer names up with this resolver,
// again `retryInterval` after each failure. Null puts back the system's
// resolver and the usual pause. Message thread only.
void installHostResolver(HostResolver resolver,
                         std::chrono::milliseconds retryInterval = peerLookupRetryInterval);

// The OSC 1.0 message a datagram holds (readOscDatagram, osc_message.h),
// its strings as text; nothing for a bundle, a datagram that is not exactly
// one well-formed message, or an address the framework does not take.
std::optional<juce::OSCMessage> decodeOscMessage(const uint8_t* data, size_t size);
