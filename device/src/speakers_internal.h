#pragma once
// The per-model tables the speaker operations and the settings-file loader
// share.

#include <cstdint>

#include "voq_device.h"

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

}  // namespace voq
