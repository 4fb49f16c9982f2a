#pragma once
// The project VOQ Calibration starts with, before the box or the user has
// given the loudspeakers: two loudspeakers "FL" and "FR" on outputs 0 and 1,
// nine microphone positions, the default analysis, view and test-signal
// settings, the default mixer record, ten mixer presets that copy it and
// fourteen unused selections. The sound-card lists, the loudspeaker format
// and what follows from it are filled in afterwards.

#include "project_state.h"

// Every byte of the state becomes zero, then the start-up values are set;
// software_type takes the program type (device outputs x 1000).
void resetToStartupProject(ProjectState& state, int32_t softwareType);
