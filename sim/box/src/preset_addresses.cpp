// Group 2: the ten presets, the apply-preset command, the clarity tuning and
// the session flag VOQ Calibration sets while it is attached.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kPresets = 10;
constexpr unsigned kClarityValues = 13;  // 0 the switch; per band er, rgain, rt60
constexpr size_t kNameBytes = 15;
constexpr size_t kShortNameBytes = 13;  // up to firmware 2.03: 12 characters
constexpr uint32_t kPresetArguments = firstN(kPresets);

std::string flagsCheck(const BoxCore&, const uint8_t* payload) {
  // Bits 5 and 6 must be clear, as `load` never sets them: 0x80 passes, 0x20 does not.
  return payload[1] & 0x60 ? outOfRange("switches", payload[1]) : std::string();
}

// Up to firmware 2.03 names travel as 13 bytes holding at most 12
// characters.
std::string presetNameCheck(const BoxCore& box, const uint8_t* payload) {
  if (box.persona.firmwareNumber() > 203) return isName<1, kNameBytes>(box, payload);
  // payload[13] is the thirteenth name byte, behind the argument. It has to be zero, which leaves
  // 12 characters.
  if (payload[1 + kShortNameBytes - 1] != 0) return "a name of more than 12 characters";
  return isName<1, kShortNameBytes>(box, payload);
}

std::string clarityCheck(const BoxCore& box, const uint8_t* payload) {
  // The argument decides the check: value 0 is the switch and takes 0 or 1, while the band values
  // accept any byte.
  return payload[0] == 0 ? isSwitch<1>(box, payload) : std::string();
}

// Sliders are stored in 26 steps, see `steps`, so 26 is full scale.
constexpr ParameterSpec kSlider = perArgument(kPresetArguments, 1, byteAtMost<1, 26>);
constexpr ParameterSpec kSwitch = perArgument(kPresetArguments, 1, isSwitch<1>);
// Without a check, any 16-bit word is stored. The same spec serves several addresses, whose values
// stay apart because the index is part of the key.
constexpr ParameterSpec kGain = perArgument(kPresetArguments, 2);
constexpr ParameterSpec kFrequency = perArgument(kPresetArguments, 2);
constexpr ParameterSpec kFlags = perArgument(kPresetArguments, 1, flagsCheck);
constexpr ParameterSpec kName = perArgument(kPresetArguments, kNameBytes, presetNameCheck);
constexpr ParameterSpec kOrientation = perArgument(kPresetArguments, 1, byteAtMost<1, 4>);
constexpr ParameterSpec kLowcut = perArgument(kPresetArguments, 2, wordWithin<1, 0, 100>);
constexpr ParameterSpec kCount = plainValue(1);
constexpr ParameterSpec kClarity = perArgument(firstN(kClarityValues), 1, clarityCheck);
constexpr ParameterSpec kSessionFlag = plainValue(1, isSwitch<0>);

// A command, not a setting: it only counts, ignores its payload and stores nothing.
void applyPreset(BoxCore& box, Exchange&) { ++box.presetApplications; }

// Maps 0..1 to 0..26: 0.5 becomes 13.
long steps(float slider) { return std::lround(slider * 26.0); }

// Stores values for every address here whatever the persona's firmware; the firmware limits are
// given only at registration.
void load(const Persona& persona, ParameterValues& values) {
  const voq_presets& presets = persona.settings.presets;
  put(values, 2, 13, byteOf(presets.num_presets));
  for (uint8_t i = 0; i < kPresets; ++i) {
    const voq_preset& p = presets.presets[i];
    putAt(values, 2, 0, i, byteOf(steps(p.immersion_gain)));
    putAt(values, 2, 1, i, byteOf(steps(p.depth_3d)));
    putAt(values, 2, 4, i, byteOf(steps(p.center)));
    putAt(values, 2, 5, i, switchOf(p.wide_stereo));
    putAt(values, 2, 6, i, gainOf(p.bass_gain_dB));
    putAt(values, 2, 7, i, wordOf(std::lround(p.bass_freq_Hz)));
    putAt(values, 2, 8, i, gainOf(p.treble_gain_dB));
    putAt(values, 2, 9, i, wordOf(std::lround(p.treble_freq_Hz)));
    // One bit for each switch: bmgt, eq and hide together give 0x01 + 0x02 + 0x80 = 0x83.
    putAt(values, 2, 10, i,
          byteOf((p.bmgt ? 0x01 : 0) | (p.eq ? 0x02 : 0) | (p.trim ? 0x04 : 0) |
                 (p.immersive_audio ? 0x08 : 0) | (p.tone_control ? 0x10 : 0) | (p.hide ? 0x80 : 0)));
    putAt(values, 2, 11, i, nameOf(p.name, kNameBytes));
    putAt(values, 2, 12, i, switchOf(p.broadcast));
    putAt(values, 2, 16, i, byteOf(p.orientation));
    putAt(values, 2, 17, i, byteOf(steps(p.clarity)));
    putAt(values, 2, 18, i, byteOf(steps(p.dynamic_range)));
    putAt(values, 2, 21, i, gainOf(p.gain_dB));
    putAt(values, 2, 22, i, wordOf(std::lround(p.lowcut_Hz)));
    putAt(values, 2, 23, i, gainOf(p.center_dB));
  }
  const voq_setup& s = persona.settings.setup;
  putAt(values, 2, 19, 0, switchOf(s.clarity_tuning));
  // Argument 0 is the switch, so the four bands take 1 to 4 for er, 5 to 8 for r_gain and 9 to 12
  // for rt60, which fills the 13 legal arguments.
  for (uint8_t band = 0; band < 4; ++band) {
    // Steps of 5 ms: 35 ms is stored as 7.
    putAt(values, 2, 19, 1 + band, byteOf(std::lround(s.clarity_er_ms[band] * 0.2)));
    // Tenths of a dB with the sign turned, so a cut becomes a positive byte: -2.5 dB is stored as
    // 25.
    putAt(values, 2, 19, 5 + band, byteOf(std::lround(s.clarity_r_gain_dB[band] * -10.0)));
    // Steps of 50 ms: 400 ms is stored as 8.
    putAt(values, 2, 19, 9 + band, byteOf(std::lround(s.clarity_rt60_ms[band] * 0.02)));
  }
  // The session flag is no part of the persona's settings and starts cleared.
  put(values, 2, 20, switchOf(0));
}

}  // namespace

void registerPresetAddresses(AddressMap& map) {
  map.add(2, 0, parameter<kSlider>());
  map.add(2, 1, parameter<kSlider>());
  map.add(2, 4, parameter<kSlider>());
  map.add(2, 5, parameter<kSwitch>());
  map.add(2, 6, parameter<kGain>());
  map.add(2, 7, parameter<kFrequency>());
  map.add(2, 8, parameter<kGain>());
  map.add(2, 9, parameter<kFrequency>());
  map.add(2, 10, parameter<kFlags>());
  map.add(2, 11, parameter<kName>());
  map.add(2, 12, parameter<kSwitch>());
  map.add(2, 13, readOnlyParameter<kCount>());
  map.add(2, 14, {nullptr, applyPreset});
  // The number is the first firmware that knows the address, 204 for 2.04. Entries without one use
  // the default of 0.
  map.add(2, 16, parameter<kOrientation>(204));
  map.add(2, 17, parameter<kSlider>(205));
  map.add(2, 18, parameter<kSlider>(207));
  map.add(2, 19, parameter<kClarity>(300));
  map.add(2, 20, parameter<kSessionFlag>());
  map.add(2, 21, parameter<kGain>(302));
  map.add(2, 22, parameter<kLowcut>(400));
  map.add(2, 23, parameter<kGain>(400));
  map.addValues(load);
}

}  // namespace sim::detail
