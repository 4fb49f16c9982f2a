#pragma once
// The three lists of ten named, switchable entries that "Edit Presets"
// edits: 0 the auralization presets (NoiseSettings), 1 the channel-link
// sets and 2 the mixer presets (MainSettings).

#include <stdint.h>

#include "project_state.h"

struct NamedList {
  int32_t* on;                       // PROJECT_PRESETS flags, 1 on, 0 off
  char (*names)[PROJECT_NAME_SIZE];  // PROJECT_PRESETS name slots
};

// The list the mode selects in `state`; both pointers null for another mode.
NamedList namedList(ProjectState& state, int mode);
