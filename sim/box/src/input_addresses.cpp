// Group 3: the input list and the global input settings.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kInputs = 16;
constexpr size_t kNameBytes = 15;
// Sixteen low bits set: arguments 0 to 15 are known, and 16 is refused by the generic read and
// write.
constexpr uint32_t kInputArguments = firstN(kInputs);
constexpr uint64_t kPhonoReply_us = 75000;  // longer than the default read time-out

// Input gains: -10..+20 dB, +10 dB at most up to firmware 2.06.
std::string inputGainCheck(const BoxCore& box, const uint8_t* payload) {
  // Gain codes are 1920 plus 20 per dB, so 1720 is -10 dB, 2120 is +10 dB and 2320 is +20 dB.
  // Firmware number 206 stands for 2.06.
  return box.persona.firmwareNumber() <= 206 ? wordWithin<1, 1720, 2120>(box, payload)
                                             : wordWithin<1, 1720, 2320>(box, payload);
}

// Prototype and MK2 boxes know phono types 0 and 1 only.
std::string phonoCheck(const BoxCore& box, const uint8_t* payload) {
  return box.persona.hardwareRevision <= 1 ? byteAtMost<0, 1>(box, payload) : byteAtMost<0, 3>(box, payload);
}

// The first template argument of each check is the number of argument bytes to skip. It must agree
// with the spec: 1 for `perArgument`, 0 for `plainValue`.
constexpr ParameterSpec kName = perArgument(kInputArguments, kNameBytes, isName<1, kNameBytes>);
constexpr ParameterSpec kDelay = perArgument(kInputArguments, 1, byteAtMost<1, 250>);
constexpr ParameterSpec kGain = perArgument(kInputArguments, 2, inputGainCheck);
constexpr ParameterSpec kHide = perArgument(kInputArguments, 1, isSwitch<1>);
constexpr ParameterSpec kHdmiShow = perArgument(kInputArguments, 1, byteAtMost<1, 4>);
constexpr ParameterSpec kPhysical = perArgument(kInputArguments, 1, byteAtMost<1, 19>);
constexpr ParameterSpec kPreset = perArgument(kInputArguments, 1, byteAtMost<1, 9>);
// Needs no check because it is registered read-only.
constexpr ParameterSpec kCount = plainValue(1);
constexpr ParameterSpec kPhonoType = plainValue(1, phonoCheck, kPhonoReply_us);
constexpr ParameterSpec kUsbAudioClass = plainValue(1, isSwitch<0>);
constexpr ParameterSpec kNetworkName = plainValue(kNameBytes, isName<0, kNameBytes>);
// The mask has only bit 0 set, so this address still carries an argument byte, but 0 is the sole
// legal one.
constexpr ParameterSpec kAnalogFilter = perArgument(firstN(1), 1, byteAtMost<1, 2>);

// Fills the initial values under the keys the generic read looks up. Index and argument form must
// match the registration below, or reads answer zeros.
void load(const Persona& persona, ParameterValues& values) {
  const voq_inputs& in = persona.settings.inputs;
  for (uint8_t i = 0; i < kInputs; ++i) {
    const voq_input& input = in.inputs[i];
    putAt(values, 3, 0, i, nameOf(input.name, kNameBytes));
    // The delay is stored in whole milliseconds: 12.4 becomes 12.
    putAt(values, 3, 1, i, byteOf(std::lround(input.delay_ms)));
    // For example, -3.5 dB becomes 1920 - 70 = 1850.
    putAt(values, 3, 2, i, gainOf(input.gain_dB));
    putAt(values, 3, 3, i, switchOf(input.hide));
    putAt(values, 3, 4, i, byteOf(input.hdmi_show));
    putAt(values, 3, 5, i, byteOf(input.physical));
    putAt(values, 3, 6, i, byteOf(input.preset));
  }
  put(values, 3, 7, byteOf(in.num_inputs));
  put(values, 3, 8, byteOf(in.phono_type));
  put(values, 3, 9, switchOf(in.usb_audio_class));
  put(values, 3, 10, nameOf(in.dlna_name, kNameBytes));
  putAt(values, 3, 11, 0, byteOf(in.analog_filter));
}

}  // namespace

void registerInputAddresses(AddressMap& map) {
  map.add(3, 0, parameter<kName>());
  map.add(3, 1, parameter<kDelay>());
  map.add(3, 2, parameter<kGain>());
  map.add(3, 3, parameter<kHide>());
  map.add(3, 4, parameter<kHdmiShow>());
  map.add(3, 5, parameter<kPhysical>());
  map.add(3, 6, parameter<kPreset>());
  map.add(3, 7, readOnlyParameter<kCount>());
  map.add(3, 8, parameter<kPhonoType>());
  map.add(3, 9, parameter<kUsbAudioClass>());
  map.add(3, 10, parameter<kNetworkName>());
  map.add(3, 11, parameter<kAnalogFilter>());
  map.addValues(load);
}

}  // namespace sim::detail
