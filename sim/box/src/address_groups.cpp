/*
 * Gathers the registration functions of the separate areas, so that one call fills both the
 * application's address map and the bootloader's command table.
 */
#include "box_core.h"

namespace sim::detail {

void registerAddressGroups(AddressMap& map, BootloaderCommands& commands) {
  registerSystemAddresses(map);
  registerSetupAddresses(map);
  registerControlAddresses(map);
  registerPresetAddresses(map);
  registerInputAddresses(map);
  registerOutputAddresses(map);
  registerCrossoverAddresses(map);
  registerEqualiserAddresses(map);
  registerSpeakerFormatAddresses(map);
  registerHdmiWriterAddresses(map);
  registerBootloaderIdentification(commands);
  registerBootloaderFlash(commands);
}

}  // namespace sim::detail
