#pragma once
// Which field of the noise settings each toggle, slider and value of the
// Auralization tab shows and edits; fields kept per auralization preset are
// taken at the preset `sel`.

#include <vector>

#include "project_state.h"

namespace noiseFields {

template <typename T>
struct Field {
  int child;
  T* (*field)(NoiseSettings& noise, int sel);
  // Sliders: a value below `offBelow` is stored as `offValue` (their "Off" end).
  float offBelow = -1e30f;
  float offValue = 0.0f;
};

const std::vector<Field<int32_t>>& toggles();
const std::vector<Field<float>>& sliders();
const std::vector<Field<float>>& values();

// The working preset, held to the arrays it indexes.
int presetIndex(const NoiseSettings& noise);

}  // namespace noiseFields
