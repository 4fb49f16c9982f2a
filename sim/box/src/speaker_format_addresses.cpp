// Group 7: the loudspeaker format and the output masks of its channels.

#include "parameters.h"

namespace sim::detail {
namespace {

constexpr unsigned kFormats = 84;
// The channels with a mask of their own: FL, FR, FC, RL, RR and SUB.
constexpr uint32_t kMappedChannels = 0x801F;

std::string formatCheck(const BoxCore&, const uint8_t* payload) {
  if (payload[0] >= kFormats) return outOfRange("format", payload[0]);
  return payload[1] > 3 ? outOfRange("switches", payload[1]) : std::string();
}

constexpr ParameterSpec kFormat = plainValue(2, formatCheck);
constexpr ParameterSpec kChannelMap = perArgument(kMappedChannels, 2);

void load(const Persona& persona, ParameterValues& values) {
  const voq_speaker_format& f = persona.settings.setup.speaker_format;
  put(values, 7, 0,
      {static_cast<uint8_t>(f.speaker_fmt), static_cast<uint8_t>((f.sub ? 1 : 0) | (f.multi_room ? 2 : 0))});
  const std::pair<uint8_t, uint32_t> maps[] = {{0, f.fl_map}, {1, f.fr_map}, {2, f.fc_map},
                                               {3, f.rl_map}, {4, f.rr_map}, {15, f.sub_map}};
  for (const auto& [channel, mask] : maps) putAt(values, 7, 2, channel, wordOf(mask));
}

}  // namespace

void registerSpeakerFormatAddresses(AddressMap& map) {
  map.add(7, 0, parameter<kFormat>());
  map.add(7, 2, parameter<kChannelMap>());
  map.addValues(load);
}

}  // namespace sim::detail
