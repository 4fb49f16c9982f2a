#pragma once
// The per-model tables the speaker operations and the settings-file loader
// share, and what an output carries under a format.

#include <cstdint>

#include "voq_device.h"
#include "voq_speakers.h"

namespace voq {

// The mask of output or channel n.
constexpr uint32_t bit(int n) { return 1u << n; }

// Outputs the model has (bit n for output n); 0x0003 for unknown codes.
uint32_t modelOutputMask(int model_code);
// Output that carries the channel on the model, or -1.
int channelOutput(int model_code, int channel);
// The model's sub output as a mask; 0 for VOQ02A.
uint32_t subOutputMask(int model_code);
// Channel mask of a format row without its top slot; 0 beyond the table.
uint32_t formatChannels(unsigned format);
int bitCount(uint32_t mask);

// What an output carries under a format on a model.
struct OutputRole {
  enum Kind {
    Unused,   // the setup does not use the output (and every output above 15)
    Top,      // the format's top channel
    Channel,  // a channel of the format on the output the model gives it
    Copy,     // a copy of `channel` (FL, FR, FC, RL, RR or SUB) through its map
    Unnamed   // used, but neither
  };
  Kind kind;
  int channel;     // for Top, Channel and Copy; else -1
  int row13and14;  // the format's name rows of channels 13/14 and 5/6
  int row5and6;
};

// SUB is a channel of a format with a subwoofer, except that two or more sub
// outputs on VOQ04A are all copies.
OutputRole outputRole(const voq_speaker_format* format, int model_code, unsigned output);

}  // namespace voq
