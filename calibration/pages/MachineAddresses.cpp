/*
 * Tests an address in order of cost: loopback by arithmetic, then the stored list, and only then a
 * fresh read of the interfaces.
 */
#include "MachineAddresses.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>

#include <algorithm>

namespace {

constexpr auto rereadInterval = std::chrono::seconds(1);

bool isLoopback(uint32_t address) { return (ntohl(address) >> 24) == IN_LOOPBACKNET; }

std::vector<uint32_t> readInterfaceAddresses() {
  std::vector<uint32_t> addresses;
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return addresses;
  for (const ifaddrs* i = interfaces; i != nullptr; i = i->ifa_next)
    if (i->ifa_addr != nullptr && i->ifa_addr->sa_family == AF_INET)
      addresses.push_back(reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr);
  ::freeifaddrs(interfaces);
  return addresses;
}

}  // namespace

bool MachineAddresses::contains(uint32_t address) {
  auto known = [&] {
    return std::find(interfaceAddresses.begin(), interfaceAddresses.end(), address) !=
           interfaceAddresses.end();
  };
  if (isLoopback(address) || known()) return true;
  const auto now = std::chrono::steady_clock::now();
  // The flag lets the first miss through, when readAt holds no real time yet.
  if (read && now - readAt < rereadInterval) return false;
  interfaceAddresses = readInterfaceAddresses();
  readAt = now;
  read = true;
  return known();
}
