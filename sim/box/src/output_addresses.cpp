// Group 4: output values and the bass management.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr ParameterSpec kLineLevel = plainValue(1, isSwitch<0>);

void load(const Persona& persona, ParameterValues& values) {
  put(values, 4, 3, {static_cast<uint8_t>(persona.settings.setup.line_level == 1)});
}

}  // namespace

void registerOutputAddresses(AddressMap& map) {
  map.add(4, 3, parameter<kLineLevel>());
  map.addValues(load);
}

}  // namespace sim::detail
