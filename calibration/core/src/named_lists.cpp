#include "named_lists.h"

NamedList namedList(ProjectState& state, int mode) {
  switch (mode) {
    case 0:
      return {state.noise.auralization_on, state.noise.auralization_name};
    case 1:
      return {state.main.spk_auto_link_show, state.main.spk_auto_link_name};
    case 2:
      return {state.main.preset_on, state.main.preset_name};
    default:
      return {nullptr, nullptr};
  }
}
