#include "box_core.h"

namespace sim::detail {

void registerAddressGroups(AddressMap& map, BootloaderCommands& commands) {
  registerSystemAddresses(map);
  registerSetupAddresses(map);
  registerControlAddresses(map);
  registerPresetAddresses(map);
  registerOutputAddresses(map);
  registerSpeakerFormatAddresses(map);
  registerBootloaderIdentification(commands);
}

}  // namespace sim::detail
