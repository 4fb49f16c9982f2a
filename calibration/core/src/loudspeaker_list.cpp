/*
 * Builds the list of loudspeakers to measure from the project's speaker format and the device
 * model. Each output in use gets the next free list index, and its name, angles and output number
 * are stored under that index. The copy, subwoofer and include masks count in list indexes too,
 * not in outputs. Room masks come from a second step that reads the finished list, so
 * buildLoudspeakerList has to run before assignLoudspeakerRooms.
 */
#include "loudspeaker_list.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "voq_calibration_commands.h"
#include "voq_device.h"

namespace {

// A channel whose copies form a copy group: the group holds the output the
// format gives the channel and every further output of its map.
struct CopyGroup {
  uint32_t voq_speaker_format::*map;
  int32_t ownOutput;
};

// The position in this table is also the index into ch_cp and ch_cp_src, so reordering the rows
// changes what those arrays mean.
constexpr CopyGroup kCopyGroups[PROJECT_CHANNEL_COPIES] = {{&voq_speaker_format::fl_map, 0},
                                                           {&voq_speaker_format::fr_map, 1},
                                                           {&voq_speaker_format::fc_map, 2},
                                                           {&voq_speaker_format::rl_map, 3},
                                                           {&voq_speaker_format::rr_map, 4}};

// Copy groups the model records: none on VOQ02A, FL and FR on VOQ04A and
// other models, all five on the 8- and 16-output models.
int copyGroupsOf(int modelCode) {
  switch (modelCode) {
    case VOQ_MODEL_VOQ02A:
      return 0;
    case VOQ_MODEL_VOQ08A:
    case VOQ_MODEL_ZUMATIC:
    case VOQ_MODEL_VOQ16A:
      return PROJECT_CHANNEL_COPIES;
    default:
      return 2;
  }
}

// A map with an output beyond the channel's own one has copies.
bool hasCopies(uint32_t map, int32_t ownOutput) { return map > (uint32_t{1} << ownOutput); }

bool contains(uint32_t mask, int output) { return (mask >> output) & 1u; }

int loudspeakersInUse(const MeasurementSettings& measurement) {
  return std::clamp<int>(measurement.nchan_spk, 0, PROJECT_MAX_SPEAKERS);
}

}  // namespace

// Works on a copy of the format, so the project's own one stays as it was. Entries past the new
// nchan_spk keep their old contents; readers must go by the count.
void buildLoudspeakerList(ProjectState& state, int modelCode) {
  MeasurementSettings& m = state.measurement;
  NoiseSettings& noise = state.noise;
  voq_speaker_format format = state.format.speaker_format;
  format.sub = format.sub_map != 0;
  voq_speaker_format_validate(&format, &format, modelCode);

  // The loop below only ORs bits in, so masks left from an earlier list would otherwise survive.
  m.subs = 0;
  std::fill(std::begin(m.ch_cp_src), std::end(m.ch_cp_src), 0);
  std::fill(std::begin(m.ch_cp), std::end(m.ch_cp), 0);

  const uint32_t used = voq_speaker_format_masks(&format, modelCode, nullptr, nullptr, nullptr);
  const int groups = copyGroupsOf(modelCode);
  int i = 0;
  for (int o = 0; o < VOQ_MAX_OUTPUTS && i < PROJECT_MAX_SPEAKERS; ++o) {
    if (!contains(used, o)) continue;
    char name[VOQ_CHANNEL_NAME_SIZE] = {};
    voq_output_channel_name(name, &format, modelCode, static_cast<unsigned>(o));
    std::snprintf(m.names_spk[i], sizeof m.names_spk[i], "%s", name);

    const auto azimuth =
        static_cast<float>(voq_get_output_azimuth(&format, modelCode, static_cast<unsigned>(o)));
    const auto elevation =
        static_cast<float>(voq_get_output_elevation(&format, modelCode, static_cast<unsigned>(o)));
    std::fill(std::begin(noise.spk_azi[i]), std::end(noise.spk_azi[i]), azimuth);
    std::fill(std::begin(noise.spk_ele[i]), std::end(noise.spk_ele[i]), elevation);

    // List index and output part ways once an unused output is skipped: with outputs 0, 1 and 3 in
    // use, output 3 gets index 2.
    m.chmap_spk[i] = o;
    const uint64_t bit = uint64_t{1} << i;
    for (int g = 0; g < groups; ++g) {
      const uint32_t map = format.*kCopyGroups[g].map;
      if (!hasCopies(map, kCopyGroups[g].ownOutput)) continue;
      if (o == kCopyGroups[g].ownOutput) m.ch_cp_src[g] = i;
      if (contains(map, o)) m.ch_cp[g] |= bit;
    }
    // Needs the group masks already updated for this output: one that belongs to a copy group is
    // not marked as a subwoofer, even if sub_map holds it.
    const bool copied =
        std::any_of(std::begin(m.ch_cp), std::end(m.ch_cp), [bit](uint64_t c) { return c & bit; });
    if (contains(format.sub_map, o) && !copied) m.subs |= bit;
    ++i;
  }
  m.nchan_spk = i;
  // Sets the lowest i bits, so 3 loudspeakers give 7. Zero is handled apart because shifting a
  // 64-bit value by 64 is undefined.
  state.main.spk_include = i == 0 ? 0 : ~uint64_t{0} >> (64 - i);
}

void assignLoudspeakerRooms(MeasurementSettings& measurement, const voq_speaker_format& format,
                            int modelCode) {
  voq_rooms rooms{};
  voq_room_outputs(&rooms, &format, modelCode);
  const int count = std::clamp<int>(rooms.count, 0, PROJECT_MAX_ROOMS);
  measurement.nrooms = count;
  // Runs over all room slots, so those beyond the count are cleared.
  for (int r = 0; r < PROJECT_MAX_ROOMS; ++r) {
    measurement.rooms[r] = 0;
    if (r >= count) continue;
    for (int i = 0; i < loudspeakersInUse(measurement); ++i) {
      const int32_t output = measurement.chmap_spk[i];
      // The range check comes first because contains shifts by the output number.
      if (output >= 0 && output < VOQ_MAX_OUTPUTS && contains(rooms.outputs[r], output))
        measurement.rooms[r] |= uint64_t{1} << i;
    }
  }
}
