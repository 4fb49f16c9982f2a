/*
 * Receives OSC messages over UDP from one named peer and hands them to a listener through the JUCE
 * message queue. connect() binds the port and starts a receiving thread and, for a host name, a
 * detached look-up thread; the peer's addresses pass between them in a shared PeerLookup. The
 * receiving thread reads datagrams once the first answer is in, drops those from other senders,
 * and decodes and posts the rest. disconnect() joins the receiving thread but only cancels the
 * look-up, which may still be inside the resolver.
 */
#include "OscPeerReceiver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <variant>

#include "base/latest_value.h"
#include "osc_message.h"
#include "ui/text.h"

namespace {

// More than a UDP datagram over IPv4 can carry, so none is cut short.
constexpr size_t largestDatagram = 65536;
// Also bounds how long disconnect() waits for a receiving thread that sits in poll().
constexpr int pollIntervalMs = 100;
// How often the receiving thread looks for the first answer of a look-up,
// and how often a look-up thread sees whether its receiver went.
constexpr auto answerPoll = std::chrono::milliseconds(5);
constexpr auto cancelPoll = std::chrono::milliseconds(50);
constexpr size_t maxPeerAddresses = 16;
// Senders remembered for their single warning; later strangers go unreported.
constexpr size_t maxWarnedSenders = 256;

struct Delivery final : juce::Message {
  explicit Delivery(juce::OSCMessage m) : message(std::move(m)) {}
  juce::OSCMessage message;
};

// An argument as the framework holds it.
juce::OSCArgument frameworkArgument(const OscArgument& argument) {
  if (const auto* number = std::get_if<int32_t>(&argument)) return juce::OSCArgument(*number);
  if (const auto* real = std::get_if<float>(&argument)) return juce::OSCArgument(*real);
  if (const auto* text = std::get_if<std::string>(&argument))
    return juce::OSCArgument(ui::textFromBytes(*text));
  // The kinds above are ruled out, so this must be a byte block; std::get would throw on anything
  // else.
  const auto& bytes = std::get<std::vector<uint8_t>>(argument);
  return juce::OSCArgument(juce::MemoryBlock(bytes.data(), bytes.size()));
}

std::vector<uint32_t> systemResolver(const std::string& host) {
  std::vector<uint32_t> addresses;
  addrinfo hints{};
  // IPv4 only, to match the socket. Naming the datagram type keeps getaddrinfo from listing an
  // address once for each socket type.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (host.empty() || ::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0) return addresses;
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next)
    addresses.push_back(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
  ::freeaddrinfo(found);
  return addresses;
}

struct ResolverSetting {
  HostResolver resolve = systemResolver;
  std::chrono::milliseconds retryInterval = peerLookupRetryInterval;
};

ResolverSetting& resolverSetting() {
  static ResolverSetting setting;
  return setting;
}

juce::String addressText(uint32_t address) {
  char text[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address;
  ::inet_ntop(AF_INET, &a, text, sizeof text);
  return text;
}

}  // namespace

// Held by shared pointer because the detached look-up thread can outlive the receiver. It carries
// its own copies of the host, resolver and interval, so that thread never touches the receiver.
struct OscPeerReceiver::PeerLookup {
  // The host's addresses, none when it did not resolve.
  struct Answer {
    std::array<uint32_t, maxPeerAddresses> addresses{};
    size_t count = 0;
  };

  void publish(const std::vector<uint32_t>& found) {
    Answer answer;
    // Addresses beyond the sixteenth are dropped, as the answer has a fixed size.
    answer.count = std::min(found.size(), maxPeerAddresses);
    std::copy_n(found.begin(), answer.count, answer.addresses.begin());
    answers.publish(answer);
  }

  std::string host;
  HostResolver resolve;
  std::chrono::milliseconds retryInterval{0};
  std::atomic<bool> cancelled{false};
  LatestValue<Answer> answers;  // one per attempt, to the receiving thread
};

void installHostResolver(HostResolver resolver, std::chrono::milliseconds retryInterval) {
  // An empty resolver restores the system one together with its default interval, ignoring the
  // interval passed. connect() copies the setting, so a running look-up keeps its old one.
  resolverSetting() = resolver ? ResolverSetting{std::move(resolver), retryInterval} : ResolverSetting{};
}

std::optional<juce::OSCMessage> decodeOscMessage(const uint8_t* data, size_t size) {
  const std::optional<OscMessageRecord> record = readOscDatagram(data, size);
  if (!record) return std::nullopt;
  try {
    juce::OSCMessage message{juce::OSCAddressPattern(ui::textFromBytes(record->address))};
    for (const OscArgument& argument : record->arguments) message.addArgument(frameworkArgument(argument));
    return message;
  } catch (const juce::OSCException&) {  // an address the framework does not take
    return std::nullopt;
  }
}

OscPeerReceiver::OscPeerReceiver(Listener& l) : listener(l) {}

OscPeerReceiver::~OscPeerReceiver() { disconnect(); }

// Ends an earlier connection first. True means only that the port is bound: the peer's name may
// still not resolve.
bool OscPeerReceiver::connect(int port, const juce::String& peerHost) {
  disconnect();
  peerName = peerHost;
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_ANY);
  // The cast would turn 70000 into 4464, but the range test below comes before bind(), so that
  // port is not bound by mistake.
  local.sin_port = htons(static_cast<uint16_t>(port));
  // No SO_REUSEADDR or SO_REUSEPORT: a second binder of the port is refused.
  if (fd < 0 || port <= 0 || port > 65535 ||
      ::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
    if (fd >= 0) ::close(fd);
    std::fprintf(stderr, "Warning: could not open UDP port %d for receiving.\n", port);
    return false;
  }
  socketFd = fd;
  boundPort = port;
  // No receiving thread runs at this point, so its state can be reset without a lock.
  warnedSenders.clear();
  peerAnswered = false;
  peerAddresses.clear();
  lookup = std::make_shared<PeerLookup>();
  lookup->host = peerHost.toStdString();
  lookup->resolve = resolverSetting().resolve;
  lookup->retryInterval = resolverSetting().retryInterval;
  in_addr numeric{};
  // A numeric address needs no look-up thread; its answer is there before the receiving thread
  // starts.
  if (::inet_pton(AF_INET, lookup->host.c_str(), &numeric) == 1)
    lookup->publish({numeric.s_addr});
  else
    std::thread(lookUpPeer, lookup, port).detach();
  // Set before the thread starts, or its loop could end at once.
  running = true;
  thread = std::thread([this] { run(); });
  return true;
}

void OscPeerReceiver::disconnect() {
  // The descriptor doubles as the connected flag, so a repeated call or one after a failed
  // connect() does nothing.
  if (socketFd < 0) return;
  running = false;
  // Joined before the socket closes, so the thread cannot poll a descriptor that is closed or
  // already reused.
  thread.join();
  ::close(socketFd);
  socketFd = -1;
  lookup->cancelled = true;
  lookup.reset();
}

void OscPeerReceiver::lookUpPeer(std::shared_ptr<PeerLookup> lookup, int port) {
  const char* host = lookup->host.c_str();
  // Limits the warning to the first failure and makes the later success worth reporting.
  bool failed = false;
  while (!lookup->cancelled.load()) {
    const std::vector<uint32_t> found = lookup->resolve(lookup->host);
    lookup->publish(found);
    if (!found.empty()) {
      if (failed) std::fprintf(stderr, "The OSC peer \"%s\" of UDP port %d resolves now.\n", host, port);
      return;
    }
    if (!failed)
      std::fprintf(stderr,
                   "Warning: the OSC peer \"%s\" of UDP port %d does not resolve; its datagrams are "
                   "dropped until it does.\n",
                   host, port);
    failed = true;
    const auto retry = std::chrono::steady_clock::now() + lookup->retryInterval;
    // Sleeps in slices of at most 50 ms to notice a cancel soon; an interval of 120 ms takes three
    // slices.
    while (!lookup->cancelled.load() && std::chrono::steady_clock::now() < retry)
      std::this_thread::sleep_for(std::min(cancelPoll, lookup->retryInterval));
  }
}

// Without a new answer the present addresses stay. An empty answer counts as one too: it ends the
// waiting in run(), which then discards datagrams until the name resolves.
void OscPeerReceiver::takePeerAnswer() {
  if (!lookup->answers.take()) return;
  const PeerLookup::Answer& answer = lookup->answers.current();
  peerAddresses.assign(answer.addresses.begin(), answer.addresses.begin() + answer.count);
  peerAnswered = true;
}

// Besides the listed addresses, accepts a sender when `machine` contains both it and one of the
// peer's addresses. A local peer may thus send from an address its name does not resolve to.
bool OscPeerReceiver::obeys(uint32_t sender) {
  if (std::find(peerAddresses.begin(), peerAddresses.end(), sender) != peerAddresses.end()) return true;
  return machine.contains(sender) && std::any_of(peerAddresses.begin(), peerAddresses.end(),
                                                 [this](uint32_t a) { return machine.contains(a); });
}

void OscPeerReceiver::run() {
  std::vector<uint8_t> buffer(largestDatagram);
  pollfd ready{socketFd, POLLIN, 0};
  while (running.load()) {
    takePeerAnswer();
    if (!peerAnswered) {  // datagrams wait in the socket for the first answer
      std::this_thread::sleep_for(answerPoll);
      continue;
    }
    // A timeout or an error leads back to the test of `running`.
    if (::poll(&ready, 1, pollIntervalMs) <= 0) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t received = ::recvfrom(socketFd, buffer.data(), buffer.size(), 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (received < 0) continue;
    // Taken again because an answer may have come during the wait in poll(), and this datagram
    // should be judged by it.
    takePeerAnswer();
    if (peerAddresses.empty()) continue;  // the peer does not resolve (yet); the look-up warned
    const uint32_t sender = from.sin_addr.s_addr;
    if (!obeys(sender)) {
      dropStranger(sender);
      continue;
    }
    const auto size = static_cast<size_t>(received);
    // Bundles are skipped without the warning for malformed data. The size test keeps the
    // comparison off bytes left by an earlier datagram.
    if (size >= 8 && std::memcmp(buffer.data(), "#bundle", 8) == 0) continue;
    if (auto message = decodeOscMessage(buffer.data(), size))
      postMessage(new Delivery(std::move(*message)));
    else
      std::fprintf(stderr, "Warning: ignored a malformed OSC datagram of %d bytes on UDP port %d.\n",
                   static_cast<int>(size), boundPort);
  }
}

void OscPeerReceiver::dropStranger(uint32_t address) {
  // The size is tested first so a full set stops growing; insert() then tells whether this sender
  // is new.
  if (warnedSenders.size() >= maxWarnedSenders || !warnedSenders.insert(address).second) return;
  std::fprintf(stderr, "Warning: ignored OSC datagrams on UDP port %d from %s, which is not the peer %s.\n",
               boundPort, addressText(address).toRawUTF8(), peerName.toRawUTF8());
}

void OscPeerReceiver::handleMessage(const juce::Message& message) {
  // The cast requires that whatever is posted to this object is a Delivery, as in run().
  listener.oscMessageReceived(static_cast<const Delivery&>(message).message);
}
