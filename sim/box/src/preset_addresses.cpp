// Group 2: the presets, the apply-preset command and the clarity tuning.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kClarityValues = 13;  // 0 the switch; per band er, rgain, rt60

std::string clarityCheck(const BoxCore& box, const uint8_t* payload) {
  return payload[0] == 0 ? isSwitch<1>(box, payload) : std::string();
}

constexpr ParameterSpec kClarity = perArgument(firstN(kClarityValues), 1, clarityCheck);

void applyPreset(BoxCore& box, Exchange&) { ++box.presetApplications; }

void load(const Persona& persona, ParameterValues& values) {
  const voq_setup& s = persona.settings.setup;
  putAt(values, 2, 19, 0, switchOf(s.clarity_tuning));
  for (uint8_t band = 0; band < 4; ++band) {
    putAt(values, 2, 19, 1 + band, byteOf(std::lround(s.clarity_er_ms[band] * 0.2)));
    putAt(values, 2, 19, 5 + band, byteOf(std::lround(s.clarity_r_gain_dB[band] * -10.0)));
    putAt(values, 2, 19, 9 + band, byteOf(std::lround(s.clarity_rt60_ms[band] * 0.02)));
  }
}

}  // namespace

void registerPresetAddresses(AddressMap& map) {
  map.add(2, 14, {nullptr, applyPreset});
  map.add(2, 19, parameter<kClarity>(300));
  map.addValues(load);
}

}  // namespace sim::detail
