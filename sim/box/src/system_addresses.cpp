// Group 0 and 1 addresses that identify the box and act on it as a whole:
// measurement mode, restart, version record, switch to the bootloader,
// permanent store (a snapshot of every setting), power and network
// information.

#include "box_core.h"

namespace sim::detail {
namespace {

constexpr int kMeasurementModes = 18;

// The low byte of the packed word goes out first, then the byte above it: 0x0111 gives 0x11, 0x01.
// A single atomic load keeps the two bytes from coming from different writes.
void readMeasurementMode(BoxCore& box, Exchange& ex) {
  const uint32_t packed = box.measurementMode.load(std::memory_order_acquire);
  ex.data = {static_cast<uint8_t>(packed & 0xFF), static_cast<uint8_t>(packed >> 8)};
}

void writeMeasurementMode(BoxCore& box, Exchange& ex) {
  const int mode = ex.payload(0);
  const int flag = ex.payload(1);
  // Modes 0 to 17 and flags 0 and 1 pass. Anything else is logged and leaves the current mode as
  // it was.
  if (mode >= kMeasurementModes || flag > 1) {
    box.violation(ex.now_us,
                  "measurement mode " + std::to_string(mode) + " with flag " + std::to_string(flag));
    return;
  }
  box.setMeasurementMode(ex.now_us, mode, flag);
}

void restart(BoxCore& box, Exchange&) { ++box.restarts; }

void readVersion(BoxCore& box, Exchange& ex) { ex.data = box.persona.versionRecord(); }

void switchToBootloader(BoxCore& box, Exchange& ex) { box.switchTo(ex.now_us, Personality::Bootloader); }

void storePermanently(BoxCore& box, Exchange& ex) {
  // A byte other than 0 is logged, but the store still takes place.
  if (ex.payload(0) != 0)
    box.violation(ex.now_us, "permanent store with byte " + std::to_string(ex.payload(0)));
  ++box.stores;
  // A full copy, so later writes change only the live values until the next store.
  box.storedValues = box.values;
  ex.replyDelay_us = box.storeDuration_us;
}

void readPower(BoxCore& box, Exchange& ex) { ex.data = {box.powerAt(ex.now_us)}; }

void writePower(BoxCore& box, Exchange& ex) {
  // Set before the byte is looked at, so an unknown power value is answered just as late.
  ex.replyDelay_us = box.powerSwitchDuration_us;
  switch (ex.payload(0)) {
    case 0:
      box.powerOff();
      break;
    case 1:
      box.startPowerOn(ex.now_us);
      break;
    default:
      box.violation(ex.now_us, "power switch to " + std::to_string(ex.payload(0)));
  }
}

void readNetworkInfo(BoxCore& box, Exchange& ex) {
  const Persona& p = box.persona;
  // assign() replaces whatever ex.data held; the reply is the MAC, the IPv4 address and the status
  // byte, in that order.
  ex.data.assign(p.mac.begin(), p.mac.end());
  ex.data.insert(ex.data.end(), p.ipv4.begin(), p.ipv4.end());
  ex.data.push_back(p.networkStatus);
}

}  // namespace

// Each pair is the read handler, then the write handler. A nullptr marks a direction the address
// does not have: a read of (0,5) is refused.
void registerSystemAddresses(AddressMap& map) {
  map.add(0, 4, {readMeasurementMode, writeMeasurementMode});
  map.add(0, 5, {nullptr, restart});
  map.add(0, 6, {readVersion, nullptr});
  map.add(0, 9, {nullptr, switchToBootloader});
  map.add(0, 24, {nullptr, storePermanently});
  map.add(1, 0, {readPower, writePower});
  map.add(1, 4, {readNetworkInfo, nullptr});
}

}  // namespace sim::detail
