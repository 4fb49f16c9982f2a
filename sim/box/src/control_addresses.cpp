// Group 1 values the user changes all the time: input, volume, mute, the
// rooms of a multi-room setup and the ad-hoc balance and sub gain.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kRooms = 4;
constexpr size_t kNameBytes = 15;

constexpr ParameterSpec kInput = plainValue(1, byteAtMost<0, 15>);
// There are 20 codes per dB with 0 dB at 1920: 1920 - 80 * 20 = 320 and 1920 + 10 * 20 = 2120.
constexpr ParameterSpec kVolume = plainValue(2, wordWithin<0, 320, 2120>);  // -80..+10 dB
constexpr ParameterSpec kSwitch = plainValue(1, isSwitch<0>);
// The room number takes the first payload byte, so the check looks at the value from byte 1 on,
// not byte 0 as for a plain value.
constexpr ParameterSpec kRoomMute = perArgument(firstN(kRooms), 1, isSwitch<1>);
constexpr ParameterSpec kRoomGain = perArgument(firstN(kRooms), 2);
constexpr ParameterSpec kRoomName = perArgument(firstN(kRooms), kNameBytes, isName<1, kNameBytes>);
constexpr ParameterSpec kGain = plainValue(2);
constexpr ParameterSpec kBalance = plainValue(1);

// Each value goes under the group and index it is registered with below; room values add the room
// number to the key.
void load(const Persona& persona, ParameterValues& values) {
  const voq_control& c = persona.settings.control;
  put(values, 1, 1, byteOf(c.input));
  put(values, 1, 2, gainOf(c.volume_dB));
  put(values, 1, 5, switchOf(c.mute));
  const voq_setup& s = persona.settings.setup;
  for (uint8_t room = 0; room < kRooms; ++room) {
    putAt(values, 1, 6, room, switchOf(s.room_mute[room]));
    putAt(values, 1, 7, room, gainOf(s.room_gain_dB[room]));
    putAt(values, 1, 8, room, nameOf(s.room_name[room], kNameBytes));
  }
  const voq_adhoc& a = persona.settings.adhoc;
  put(values, 1, 10, gainOf(a.sub_gain_dB));
  // The offset keeps negative balances in an unsigned byte: -30 is sent as 70 and 0 as 100.
  put(values, 1, 11, byteOf(std::lround(a.balance) + 100));
}

}  // namespace

void registerControlAddresses(AddressMap& map) {
  map.add(1, 1, parameter<kInput>());
  map.add(1, 2, parameter<kVolume>());
  map.add(1, 5, parameter<kSwitch>());
  // From here on the addresses exist only since firmware 3.00; the values are loaded regardless,
  // and it is the request that gets refused.
  map.add(1, 6, parameter<kRoomMute>(300));
  map.add(1, 7, parameter<kRoomGain>(300));
  map.add(1, 8, parameter<kRoomName>(300));
  map.add(1, 10, parameter<kGain>(300));
  map.add(1, 11, parameter<kBalance>(300));
  map.addValues(load);
}

}  // namespace sim::detail
