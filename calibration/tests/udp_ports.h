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

// A UDP socket on the port of all interfaces, without address reuse, so
// that nobody else can bind it; -1 when the port is taken.
inline int holdPort(int port) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  address.sin_port = htons(static_cast<uint16_t>(port));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
  close(fd);
  return -1;
}

}  // namespace udpports
