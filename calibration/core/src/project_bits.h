#pragma once
// Masks and names of the project records read safely: bit indices from
// files may lie outside 0..63, and names fill their fixed fields. Copy
// groups and loudspeaker masks: time_plot.h.

#include <cstdint>
#include <cstring>
#include <string>

#include "project_state.h"

// Bit i of the mask; false outside 0..63.
inline bool hasBit(uint64_t mask, int32_t i) { return i >= 0 && i < 64 && ((mask >> i) & 1u) != 0; }

// The mask of bit i alone; 0 outside 0..63.
inline uint64_t bitOf(int32_t i) { return i >= 0 && i < 64 ? uint64_t{1} << i : 0; }

// A name field's text up to its terminator or its end.
inline std::string nameOf(const char (&field)[PROJECT_NAME_SIZE]) {
  return std::string(field, strnlen(field, PROJECT_NAME_SIZE));
}
