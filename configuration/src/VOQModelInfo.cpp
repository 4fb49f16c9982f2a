/*
 * Wraps the C device library: the functions pass it local buffers or records and return what it
 * fills in as JUCE strings, numbers or small structs. Nothing is kept between calls, so the
 * results depend on the arguments alone.
 */
#include "VOQModelInfo.h"

#include <cstring>

namespace voq_model_info {

juce::String modelName(int modelCode) {
  char name[32] = {};
  // One byte less than the buffer is offered, so with the zero fill the last byte stays a
  // terminator.
  voq_model_name(name, sizeof name - 1, modelCode);
  return name;
}

juce::String firmwareVersionText(const voq_version& version) {
  return juce::String::formatted("%u.%u.%u", version.firmware_major, version.firmware_minor,
                                 version.firmware_patch);
}

juce::String dspVersionText(const voq_version& version) {
  return juce::String::formatted("%u.%u", version.dsp_major, version.dsp_minor);
}

juce::String hdmiVersionText(const voq_version& version) {
  return juce::String::formatted("%02X-%02X-%02X", version.hdmi_hardware, version.hdmi_firmware_major,
                                 version.hdmi_firmware_minor);
}

juce::String physicalInputName(unsigned physical) { return voq_physical_input_name(physical); }

juce::String inputDefaultName(unsigned input) { return voq_input_default_name(input); }

// Only the returned entry is wanted; the two null pointers decline the other results.
int inputOfPhysical(unsigned physical) { return voq_physical_input_split(physical, nullptr, nullptr); }

voq_speaker_format normalised(const voq_speaker_format& format, int modelCode) {
  voq_speaker_format result = format;
  // Source and destination are the same local copy, so the caller's format stays unchanged.
  voq_speaker_format_validate(&result, &result, modelCode);
  return result;
}

juce::String connectorName(const voq_speaker_format& format, int modelCode, unsigned output) {
  char name[VOQ_CONNECTOR_NAME_SIZE] = {};
  voq_output_connector_name(name, &format, modelCode, output, 0);
  return name;
}

juce::String channelName(const voq_speaker_format& format, int modelCode, unsigned output) {
  char name[VOQ_CHANNEL_NAME_SIZE] = {};
  voq_output_channel_name(name, &format, modelCode, output);
  // The library's marker for an output without a channel becomes an empty string; the comparison
  // is exact, including case.
  return std::strcmp(name, "UNUSED") == 0 ? juce::String() : juce::String(name);
}

int roomCount(const voq_speaker_format& format, int modelCode) {
  voq_rooms rooms;
  voq_room_outputs(&rooms, &format, modelCode);
  return rooms.count;
}

FormatTraits traitsOf(int speakerFormat) {
  // A negative format wraps to a large index, -1 to 4294967295 with 32-bit integers, and is passed
  // on unchecked.
  const auto index = static_cast<unsigned>(speakerFormat);
  return {voq_format_has_center(index) != 0, voq_format_has_rear_pair(index) != 0,
          voq_format_has_surround(index) != 0};
}

}  // namespace voq_model_info
