// Group 4: per-output gain, delay and polarity, the limiter, the line level
// and the subsonic filter.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kOutputs = 16;
constexpr uint32_t kOutputArguments = firstN(kOutputs);

// Output gains by firmware: +-10 dB up to 2.03; -12.1..+12 dB (and -20.1)
// before 3.00; -20.1..+20 dB from 3.00.
std::string outputGainCheck(const BoxCore& box, const uint8_t* payload) {
  const int v = box.persona.firmwareNumber();
  // The code is sent low byte first, behind the one argument byte.
  const long code = payload[1] | payload[2] << 8;
  if (v <= 203) return wordWithin<1, 1720, 2120>(box, payload);
  // 1678 is -12.1 dB and 2160 is +12 dB. The off code 1518 lies below that range, so it skips this
  // line and passes the wider check below, whereas 1600 (-16 dB) is stopped here.
  if (v < 300 && code != kGainCodeOff) return wordWithin<1, 1678, 2160>(box, payload);
  return wordWithin<1, kGainCodeOff, 2320>(box, payload);
}

constexpr ParameterSpec kGain = perArgument(kOutputArguments, 2, outputGainCheck);
// Delays are signed hundredths of a millisecond, so the limits are -50 and +50 ms.
constexpr ParameterSpec kDelay = perArgument(kOutputArguments, 2, wordWithin<1, -5000, 5000>);
constexpr ParameterSpec kLimiter = plainValue(1, byteAtMost<0, 2>);
constexpr ParameterSpec kLineLevel = plainValue(1, isSwitch<0>);
constexpr ParameterSpec kPolarity = perArgument(kOutputArguments, 1, isSwitch<1>);
constexpr ParameterSpec kSubsonic = plainValue(2, wordWithin<0, 0, 100>);

void load(const Persona& persona, ParameterValues& values) {
  const voq_calibration& c = persona.settings.calibration;
  for (uint8_t o = 0; o < kOutputs; ++o) {
    putAt(values, 4, 0, o, gainOf(c.outputs[o].gain_dB));
    // For example, 1.25 ms is stored as 125. A negative delay becomes a two's complement word,
    // which `wordWithin` reads back as signed.
    putAt(values, 4, 1, o, wordOf(std::lround(c.outputs[o].delay_ms * 100.0)));
    putAt(values, 4, 5, o, byteOf(c.outputs[o].polarity));
  }
  put(values, 4, 2, byteOf(c.limiter));
  // Only level 1 sets the switch; any other setting is stored as 0.
  put(values, 4, 3, {static_cast<uint8_t>(persona.settings.setup.line_level == 1)});
  put(values, 4, 6, wordOf(std::lround(c.subsonic_freq_Hz)));
}

}  // namespace

void registerOutputAddresses(AddressMap& map) {
  map.add(4, 0, parameter<kGain>());
  map.add(4, 1, parameter<kDelay>());
  map.add(4, 2, parameter<kLimiter>());
  map.add(4, 3, parameter<kLineLevel>());
  map.add(4, 5, parameter<kPolarity>());
  map.add(4, 6, parameter<kSubsonic>());
  map.addValues(load);
}

}  // namespace sim::detail
