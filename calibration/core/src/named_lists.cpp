#include "named_lists.h"

NamedList namedList(ProjectState& state, PresetList list) {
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
