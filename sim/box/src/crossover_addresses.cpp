// Group 5: loudspeaker sizes, the two crossovers and the sub and bass
// values.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kOutputs = 16;
constexpr unsigned kXovers = 2;

// Packs order and four flags into one number. Order 4 with lp_inv and hp_off gives 4 + 5 + 40 =
// 49; order 5 with all flags gives 80, the limit checked in kOrder. Order 0 gives 0 whatever the
// flags say.
uint8_t xoverByte(const voq_xover& x) {
  if (x.order == 0) return 0;
  return static_cast<uint8_t>(x.order + 5 * (x.lp_inv != 0) + 10 * (x.f_overlap != 0) + 20 * (x.lp_off != 0) +
                              40 * (x.hp_off != 0));
}

// Below firmware 3.00 the sub overhead goes no lower than -10 dB.
std::string subOverheadCheck(const BoxCore& box, const uint8_t* payload) {
  // With 20 codes per dB around 1920, 1720 is -10 dB, 1520 is -20 dB and 2320 is +20 dB.
  return box.persona.firmwareNumber() < 300 ? wordWithin<0, 1720, 2320>(box, payload)
                                            : wordWithin<0, 1520, 2320>(box, payload);
}

constexpr ParameterSpec kSize = perArgument(firstN(kOutputs), 1, byteAtMost<1, 2>);
constexpr ParameterSpec kOrder = perArgument(firstN(kXovers), 1, byteAtMost<1, 80>);
constexpr ParameterSpec kCutoff = perArgument(firstN(kXovers), 2, wordWithin<1, 20, 300>);
// The check is a function taking the box, so the limit follows the firmware the box has at the
// time of the request.
constexpr ParameterSpec kSubOverhead = plainValue(2, subOverheadCheck);
constexpr ParameterSpec kGain = plainValue(2);

void load(const Persona& persona, ParameterValues& values) {
  const voq_calibration& c = persona.settings.calibration;
  for (uint8_t o = 0; o < kOutputs; ++o) putAt(values, 5, 0, o, byteOf(c.outputs[o].spk_size));
  for (uint8_t x = 0; x < kXovers; ++x) {
    putAt(values, 5, 1, x, {xoverByte(c.xover[x])});
    // The cutoff goes out in whole Hz, rounded to the nearest.
    putAt(values, 5, 2, x, wordOf(std::lround(c.xover[x].cutoff_Hz)));
  }
  put(values, 5, 4, gainOf(c.sub_overhead_dB));
  put(values, 5, 5, gainOf(c.lfe_gain_dB));
  put(values, 5, 6, gainOf(c.bass_trim_dB));
}

}  // namespace

void registerCrossoverAddresses(AddressMap& map) {
  map.add(5, 0, parameter<kSize>());
  map.add(5, 1, parameter<kOrder>());
  map.add(5, 2, parameter<kCutoff>());
  map.add(5, 4, parameter<kSubOverhead>());
  map.add(5, 5, parameter<kGain>());
  map.add(5, 6, parameter<kGain>());
  // Without this the group's settings would be missing after a reset.
  map.addValues(load);
}

}  // namespace sim::detail
