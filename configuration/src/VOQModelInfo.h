#pragma once
// What the device library tells about the models, their inputs, outputs and
// loudspeaker formats, in the program's types: the tabs read names and
// properties here and never call the library themselves.

#include <juce_core/juce_core.h>

#include "voq.h"

namespace voq_model_info {

// "VOQ02A", "VOQ04A", "VOQ08A", "Zumatic", "VOQ16A", else "UNKNOWN".
juce::String modelName(int modelCode);

// The versions as the Info group shows them: firmware "4.0.1", DSP "6.0",
// HDMI hardware, major and minor in hexadecimal "38-2E-34".
juce::String firmwareVersionText(const voq_version& version);
juce::String dspVersionText(const voq_version& version);
juce::String hdmiVersionText(const voq_version& version);

// Name of a physical input value (0..19) and the default name of an input
// entry (0..11: "ANALOG" .. "HDMI 4").
juce::String physicalInputName(unsigned physical);
juce::String inputDefaultName(unsigned input);
// The input entry (8..11 for HDMI 1..4) a physical input value plays.
int inputOfPhysical(unsigned physical);

// The format made one the model allows (channel maps cleaned as well).
voq_speaker_format normalised(const voq_speaker_format& format, int modelCode);
// The connector label of an output, and the channel the format puts on it
// (empty for an unused output).
juce::String connectorName(const voq_speaker_format& format, int modelCode, unsigned output);
juce::String channelName(const voq_speaker_format& format, int modelCode, unsigned output);
// Rooms the (normalised) format serves.
int roomCount(const voq_speaker_format& format, int modelCode);

// What a loudspeaker format index offers the upmix.
struct FormatTraits {
  bool centre;
  bool rearPair;
  bool surround;
};
FormatTraits traitsOf(int speakerFormat);

}  // namespace voq_model_info
