// Bootloader commands that identify the bootloader and start the
// application.

#include "box_core.h"

namespace sim::detail {
namespace {

constexpr uint8_t kStartApplication = 0x0C;
constexpr uint8_t kVersion = 0x0D;

void startApplication(BoxCore& box, Exchange& ex) {
  ex.silent = true;
  box.switchTo(ex.now_us, Personality::Application);
}

void version(BoxCore& box, Exchange& ex) {
  ex.data = {kVersion, box.persona.bootloaderMajor, box.persona.bootloaderMinor};
}

}  // namespace

void registerBootloaderIdentification(BootloaderCommands& commands) {
  commands.add(kStartApplication, startApplication);
  commands.add(kVersion, version);
}

}  // namespace sim::detail
