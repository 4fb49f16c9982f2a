#pragma once
// The three lists of ten named, switchable entries that "Edit Presets"
// edits: the auralization presets (NoiseSettings), the channel-link sets and
// the mixer presets (MainSettings).

#include <stdint.h>

#include "project_state.h"

enum PresetList : int { auralizationPresets = 0, channelLinkSets = 1, mixerPresets = 2 };

template <typename Flag, typename Char>
struct NamedListOf {
  Flag* on;                          // PROJECT_PRESETS flags, 1 on, 0 off
  Char (*names)[PROJECT_NAME_SIZE];  // PROJECT_PRESETS name slots
};
using NamedList = NamedListOf<int32_t, char>;
using ConstNamedList = NamedListOf<const int32_t, const char>;

// The list in `state`; both pointers null for a value outside PresetList.
ConstNamedList namedList(const ProjectState& state, PresetList list);
// The list of a project copy, to edit.
NamedList namedList(ProjectState& state, PresetList list);
