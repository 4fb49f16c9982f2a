#pragma once
// The three lists of ten named, switchable entries that "Edit Presets"
// edits: the auralization presets (NoiseSettings), the channel-link sets and
// the mixer presets (MainSettings).

#include <stdint.h>

#include "project_state.h"

enum PresetList : int { auralizationPresets = 0, channelLinkSets = 1, mixerPresets = 2 };

struct NamedList {
  int32_t* on;                       // PROJECT_PRESETS flags, 1 on, 0 off
  char (*names)[PROJECT_NAME_SIZE];  // PROJECT_PRESETS name slots
};

// The list in `state`; both pointers null for a value outside PresetList.
NamedList namedList(ProjectState& state, PresetList list);
