#pragma once
// The sample rate the filter, delay and dynamics tests run at.

inline constexpr float kFs = 48000.0f;
