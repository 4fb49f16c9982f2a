// Group 0 settings of the whole box: display, lock, digital output,
// volume-off and save-off switches, standby light, remote control.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr uint64_t kSaveOffReply_us = 1000000;  // the box stores when it takes this switch

constexpr ParameterSpec kBrightness = plainValue(1, byteAtMost<0, 100>);
constexpr ParameterSpec kSwitch = plainValue(1, isSwitch<0>);
constexpr ParameterSpec kSaveOff = plainValue(1, isSwitch<0>, kSaveOffReply_us);
// Two value bytes, of which only the first is checked as a switch; the second, the remote's id,
// may be anything.
constexpr ParameterSpec kRemote = plainValue(2, isSwitch<0>);
// The light is stored in steps of 1/200, so 5 is 0.025 and 200 is full brightness.
constexpr ParameterSpec kStandbyLight = plainValue(2, wordWithin<0, 5, 200>);

void load(const Persona& persona, ParameterValues& values) {
  const voq_setup& s = persona.settings.setup;
  // A fraction stored as a percentage: 0.8 becomes 80.
  put(values, 0, 0, byteOf(std::lround(s.display_brightness * 100.0)));
  put(values, 0, 1, switchOf(s.display_sleep));
  put(values, 0, 2, switchOf(s.display_osd));
  // The pairing switch goes first because the check looks at that byte.
  put(values, 0, 3, {static_cast<uint8_t>(s.remote_pairing != 0), s.remote_id});
  // For example, 0.5 is stored as the word 100.
  put(values, 0, 10, wordOf(std::lround(s.standby_led * 200.0)));
  put(values, 0, 16, switchOf(s.lock_settings));
  put(values, 0, 21, switchOf(s.volume_off));
  put(values, 0, 22, switchOf(s.save_off));
  put(values, 0, 23, switchOf(s.output_digital));
}

}  // namespace

void registerSetupAddresses(AddressMap& map) {
  map.add(0, 0, parameter<kBrightness>());
  // The plain switches share one spec; the index in the key keeps their values apart.
  map.add(0, 1, parameter<kSwitch>());
  map.add(0, 2, parameter<kSwitch>());
  map.add(0, 3, parameter<kRemote>());
  map.add(0, 10, parameter<kStandbyLight>());
  map.add(0, 16, parameter<kSwitch>());
  // Known from firmware 3.02 on, like the two below.
  map.add(0, 21, parameter<kSwitch>(302));
  map.add(0, 22, parameter<kSaveOff>(302));
  map.add(0, 23, parameter<kSwitch>(302));
  map.addValues(load);
}

}  // namespace sim::detail
