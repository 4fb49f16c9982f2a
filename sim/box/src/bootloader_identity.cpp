// Bootloader commands that identify the bootloader and start the
// application.

#include "box_core.h"

namespace sim::detail {
namespace {

constexpr uint8_t kStartApplication = 0x0C;
constexpr uint8_t kVersion = 0x0D;

// Without valid microcontroller firmware the box comes back in its
// bootloader.
void startApplication(BoxCore& box, Exchange& ex) {
  ex.silent = true;
  const bool runnable = takeFlashedFirmware(box, ex.now_us);
  box.switchTo(ex.now_us, runnable ? Personality::Application : Personality::Bootloader);
}

// The bootloader does not answer while it erases the microcontroller.
void version(BoxCore& box, Exchange& ex) {
  if (box.flash.pic.busy(ex.now_us)) {
    ex.silent = true;
    return;
  }
  ex.data = {kVersion, box.persona.bootloaderMajor, box.persona.bootloaderMinor};
}

}  // namespace

void registerBootloaderIdentification(BootloaderCommands& commands) {
  commands.add(kStartApplication, startApplication);
  commands.add(kVersion, version);
}

}  // namespace sim::detail
