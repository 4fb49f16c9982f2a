/*
 * Runs a UDP endpoint whose background thread decodes arriving datagrams and queues the messages
 * in arrival order. The calling thread waits until the queue holds enough messages, then takes
 * them from its front, and one mutex guards the queue and the count of undecodable datagrams.
 * Sending goes through the same socket, so a datagram's source port is the port this peer listens
 * on. Checks report a mismatch or time-out as text, and an empty text means success.
 */
#include "sim/osc_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace sim::osc {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kStartAddress[] = "/kestrova/dsp_params_start";
constexpr char kChunkAddress[] = "/kestrova/dsp_params";
constexpr char kStopAddress[] = "/kestrova/dsp_params_stop";

// A transfer of 20 datagrams of about 6.4 KB must not overflow the socket.
constexpr int kReceiveBufferBytes = 1 << 20;
// Exceeds the largest UDP payload over IPv4 (65507 bytes), so recv cannot cut a datagram short.
constexpr size_t kLargestDatagram = 65536;

// Port 0 leaves the choice of a free port to bind.
sockaddr_in loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

std::string describeAll(const std::vector<Message>& messages) {
  std::string text;
  for (const auto& message : messages) text += "\n  " + describe(message);
  return text.empty() ? " none" : text;
}

}  // namespace

class Peer::Receiver {
 public:
  explicit Receiver(const std::string& host) {
    sockaddr_in address = loopback(0);
    // Only a dotted IPv4 address passes; a name such as "localhost" is not looked up. inet_pton
    // sets no errno for malformed text, hence the fixed EINVAL.
    if (::inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1)
      throw std::system_error(EINVAL, std::generic_category(), "OSC peer address " + host);
    socketFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socketFd < 0) throw std::system_error(errno, std::generic_category(), "OSC peer socket");
    ::setsockopt(socketFd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
    socklen_t length = sizeof address;
    // bind was asked for port 0, so getsockname overwrites the address with the port the kernel
    // picked.
    if (::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      // Saved first because close may change errno.
      const int error = errno;
      ::close(socketFd);
      throw std::system_error(error, std::generic_category(), "OSC peer bind to " + host);
    }
    boundPort = ntohs(address.sin_port);
    // Started last, when nothing after it can throw: unwinding over a joinable std::thread would
    // end the process.
    thread = std::thread([this] { run(); });
  }

  ~Receiver() {
    // The thread sees this after at most one poll time-out, about 20 ms. The join must come before
    // the close, or run could poll a descriptor number already reused elsewhere.
    running = false;
    thread.join();
    ::close(socketFd);
  }

  void run() {
    std::vector<uint8_t> buffer(kLargestDatagram);
    pollfd ready{socketFd, POLLIN, 0};
    while (running) {
      // The time-out bounds how long destruction waits. A time-out (0) and an error such as EINTR
      // (-1) both lead back to the test of running.
      if (::poll(&ready, 1, 20) <= 0) continue;
      const ssize_t received = ::recv(socketFd, buffer.data(), buffer.size(), 0);
      if (received < 0) continue;
      // Decoding happens before the lock is taken, so it does not hold up a caller.
      auto message = decode(buffer.data(), static_cast<size_t>(received));
      std::lock_guard<std::mutex> lock(mutex);
      if (message)
        messages.push_back(std::move(*message));
      else
        ++undecodable;
      arrived.notify_all();
    }
  }

  // True once `count` messages are waiting; false at the deadline.
  bool waitForCount(size_t count, Clock::time_point deadline, const WaitStep& whileWaiting) {
    for (;;) {
      {
        std::unique_lock<std::mutex> lock(mutex);
        // Tested before the deadline, so messages already queued count even when the time is up,
        // and a zero time-out works as a plain check.
        if (messages.size() >= count) return true;
        if (Clock::now() >= deadline) return false;
        if (!whileWaiting) {
          // The wait gives up the lock while it sleeps, which lets the receiving thread append.
          arrived.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(10)));
          continue;
        }
      }
      // Called with the mutex released, so the step may use the peer itself. There is no pause
      // here: the step sets the pace of the loop.
      whileWaiting();
    }
  }

  std::vector<Message> take(size_t count) {
    std::lock_guard<std::mutex> lock(mutex);
    // Clamped, so asking for too many, even SIZE_MAX, takes whatever is there.
    count = std::min(count, messages.size());
    std::vector<Message> taken(
        std::make_move_iterator(messages.begin()),
        std::make_move_iterator(messages.begin() + static_cast<std::ptrdiff_t>(count)));
    messages.erase(messages.begin(), messages.begin() + static_cast<std::ptrdiff_t>(count));
    return taken;
  }

  int socketFd = -1;
  uint16_t boundPort = 0;
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<Message> messages;
  uint64_t undecodable = 0;
  std::atomic<bool> running{true};
  std::thread thread;
};

Peer::Peer(const std::string& host) : receiver(std::make_unique<Receiver>(host)) {}
Peer::~Peer() = default;

uint16_t Peer::port() const { return receiver->boundPort; }

bool Peer::send(const Message& message, uint16_t toPort) { return sendDatagram(encode(message), toPort); }

// Sends the bytes as they are, which also allows malformed datagrams. True means the local socket
// accepted the whole datagram, not that it arrived.
bool Peer::sendDatagram(const std::vector<uint8_t>& datagram, uint16_t toPort) {
  const sockaddr_in address = loopback(toPort);
  const ssize_t sent = ::sendto(receiver->socketFd, datagram.data(), datagram.size(), 0,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
  return sent == static_cast<ssize_t>(datagram.size());
}

// Takes at most expected.size() messages, also on failure; later ones stay queued for the next
// call.
std::string Peer::expect(const std::vector<Message>& expected, std::chrono::milliseconds timeout,
                         const WaitStep& whileWaiting) {
  const bool complete = receiver->waitForCount(expected.size(), Clock::now() + timeout, whileWaiting);
  const auto got = receiver->take(expected.size());
  if (!complete)
    return "expected " + std::to_string(expected.size()) + " messages within " +
           std::to_string(timeout.count()) + " ms, got:" + describeAll(got);
  // The index into got relies on no other thread taking messages between the wait and the take.
  for (size_t i = 0; i < expected.size(); ++i)
    if (got[i] != expected[i])
      return "message " + std::to_string(i) + ": expected " + describe(expected[i]) + ", got " +
             describe(got[i]);
  return {};
}

// One deadline covers the whole transfer, not each message. Messages are taken singly, so those
// behind the stop message stay queued.
DspParamsTransfer Peer::collectDspParams(std::chrono::milliseconds timeout, const WaitStep& whileWaiting) {
  const auto deadline = Clock::now() + timeout;
  DspParamsTransfer transfer;
  for (bool started = false;;) {
    if (!receiver->waitForCount(1, deadline, whileWaiting)) {
      // Chunks gathered before the time-out stay in the result.
      transfer.error = started ? "the transfer did not end within the time-out" : "no transfer started";
      return transfer;
    }
    const Message message = std::move(receiver->take(1).front());
    // get_if yields null for another type, so a known address with the wrong argument type ends in
    // the error branch.
    const auto* number = std::get_if<int32_t>(&message.value);
    const auto* chunk = std::get_if<std::string>(&message.value);
    if (!started && message.address == kStartAddress && number) {
      started = true;
      transfer.startValue = *number;
    } else if (started && message.address == kChunkAddress && chunk) {
      transfer.chunks.push_back(*chunk);
      transfer.text += *chunk;
    } else if (started && message.address == kStopAddress && number) {
      // Handed on as received, without comparing it with the number of chunks.
      transfer.stopCount = *number;
      return transfer;
    } else {
      transfer.error = "unexpected message in a dsp_params transfer: " + describe(message);
      return transfer;
    }
  }
}

std::vector<Message> Peer::takeReceived() { return receiver->take(SIZE_MAX); }

uint64_t Peer::undecodableCount() const {
  std::lock_guard<std::mutex> lock(receiver->mutex);
  return receiver->undecodable;
}

}  // namespace sim::osc
