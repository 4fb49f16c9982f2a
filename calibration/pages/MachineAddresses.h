#pragma once
// The IPv4 addresses of this machine: the loopback network and the
// addresses of its interfaces. Interfaces come and go (a network joined
// later brings a new address), so an address not among those known makes
// it read them again, at most once a second.

#include <chrono>
#include <cstdint>
#include <vector>

class MachineAddresses {
 public:
  // True for an address of this machine (network byte order).
  bool contains(uint32_t address);

 private:
  std::vector<uint32_t> interfaceAddresses;
  std::chrono::steady_clock::time_point readAt;
  bool read = false;
};
