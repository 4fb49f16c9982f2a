#include "box_core.h"

namespace sim::detail {

void registerAddressGroups(AddressMap& map, BootloaderCommands& commands) {
  registerSystemAddresses(map);
  registerBootloaderIdentification(commands);
}

}  // namespace sim::detail
