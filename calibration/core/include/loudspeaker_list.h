#pragma once
// The project's loudspeakers as the box's loudspeaker format places them:
// one loudspeaker per output the format uses, in output order, with its
// channel name, its output, its default direction in every auralization
// preset, the copy groups of the front and rear channels and the
// subwoofers; and the rooms that follow.

#include "project_state.h"

// Rebuilds nchan_spk, names_spk, chmap_spk, subs, ch_cp_src, ch_cp,
// spk_azi, spk_ele and spk_include from the state's speaker_format (its sub
// switch taken from sub_map), normalised for the model; the normalised
// format itself is not stored. Model 577 records no copy groups; FC, RL and
// RR copy groups exist on 2113, 4096 and 4161 only.
void buildLoudspeakerList(ProjectState& state, int modelCode);

// nrooms and rooms: the format's rooms on the model, each room the mask of
// the loudspeakers (below nchan_spk) whose output lies in it.
void assignLoudspeakerRooms(MeasurementSettings& measurement, const voq_speaker_format& format,
                            int modelCode);
