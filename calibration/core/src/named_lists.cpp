/*
 * Finds the on flags and names of a preset list inside the project state; an unknown list gives
 * null pointers.
 */
#include "named_lists.h"

ConstNamedList namedList(const ProjectState& state, PresetList list) {
  switch (list) {
    case auralizationPresets:
      return {state.noise.auralization_on, state.noise.auralization_name};
    case channelLinkSets:
      return {state.main.spk_auto_link_show, state.main.spk_auto_link_name};
    case mixerPresets:
      return {state.main.preset_on, state.main.preset_name};
    default:
      return {nullptr, nullptr};
  }
}

NamedList namedList(ProjectState& state, PresetList list) {
  const ConstNamedList found = namedList(static_cast<const ProjectState&>(state), list);
  // Casting const away is allowed because the caller passed a state it may change.
  return {const_cast<int32_t*>(found.on), const_cast<char(*)[PROJECT_NAME_SIZE]>(found.names)};
}
