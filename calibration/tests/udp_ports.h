#pragma once
// UDP ports for tests of OSC endpoints: a port the system has free, and a
// port held so that nobody else can bind it.

#include <arpa/inet.h>
#include <juce_core/juce_core.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace udpports {

// A UDP port nobody uses at the moment.
inline int freePort() {
  juce::DatagramSocket socket;
  socket.bindToPort(0);
  return socket.getBoundPort();
}

// Points the in-car page's two receive ports of a controller at free ports,
// so that a page built next binds neither default.
template <typename Controller>
void useFreeReceivePorts(Controller& controller) {
  for (int peer : {1, 2}) {
    auto settings = controller.oscPeer(peer);
    settings.receivePort = freePort();
    controller.setOscPeer(peer, settings);
  }
}

// A UDP socket on the port of all interfaces, without address reuse, so
// that nobody else can bind it; -1 when the port is taken. With `reuse` it
// asks for address and port reuse, as a program that wants to share a port
// does.
inline int holdPort(int port, bool reuse = false) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  const int on = 1;
  if (reuse) {
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

}  // namespace udpports
