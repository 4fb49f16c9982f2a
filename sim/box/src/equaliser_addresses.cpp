// Group 6: the equaliser cells (16 outputs by 10 cells), the number of
// cells per output and the gain applied while the equalisers are on.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kOutputs = 16;
constexpr unsigned kCells = 10;

// A cell: frequency 20..20000 Hz, Q 0.2..20, gain -20..+20 dB and type 0..32;
// below firmware 3.00 gains -18..+6 dB and types 0..29.
std::string cellCheck(const BoxCore& box, const uint8_t* payload) {
  const long freq = payload[2] | payload[3] << 8;
  const long q = payload[4] | payload[5] << 8;
  const long gain = payload[6] | payload[7] << 8;
  const long type = payload[8];
  const bool old = box.persona.firmwareNumber() < 300;
  if (freq < 20 || freq > 20000) return outOfRange("frequency", freq);
  if (q < 20 || q > 2000) return outOfRange("Q", q);
  if (gain < (old ? 1560 : 1520) || gain > (old ? 2040 : 2320)) return outOfRange("gain", gain);
  if (type > (old ? 29 : 32)) return outOfRange("type", type);
  return {};
}

constexpr ParameterSpec kCell = perTwoArguments(firstN(kOutputs), firstN(kCells), 7, cellCheck);
constexpr ParameterSpec kCount = plainValue(1);
constexpr ParameterSpec kGain = plainValue(2);

void load(const Persona& persona, ParameterValues& values) {
  const voq_calibration& c = persona.settings.calibration;
  for (uint8_t o = 0; o < kOutputs; ++o)
    for (uint8_t i = 0; i < kCells; ++i) {
      const voq_eq_cell& cell = c.outputs[o].eq[i];
      std::vector<uint8_t> bytes = wordOf(std::lround(cell.freq_Hz));
      for (const auto& part : {wordOf(std::lround(cell.Q * 100.0)), gainOf(cell.gain_dB), byteOf(cell.type)})
        bytes.insert(bytes.end(), part.begin(), part.end());
      putAt(values, 6, 0, o, i, bytes);
    }
  put(values, 6, 2, byteOf(c.num_eq));
  put(values, 6, 3, gainOf(c.eq_on_gain_dB));
}

}  // namespace

void registerEqualiserAddresses(AddressMap& map) {
  map.add(6, 0, parameter<kCell>());
  map.add(6, 2, readOnlyParameter<kCount>());
  map.add(6, 3, parameter<kGain>(204));
  map.addValues(load);
}

}  // namespace sim::detail
