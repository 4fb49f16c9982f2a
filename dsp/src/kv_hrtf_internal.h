#pragma once
// Shared by the renderer's set-up, geometry and processing sources.

#include "kv_hrtf.h"

namespace kv_hrtf {

// Settings of subwoofer output k's dynamics: squared-peak detection with the
// compressor and limiter switched by the renderer's flags.
DynSettings wooferDynamics(const HrtfParams& p, int k);

}  // namespace kv_hrtf
