#pragma once
// Link groups found in a mixer record: cells set identically on several
// loudspeakers get one common group number, so the mixer edits them
// together.

#include <stdint.h>

#include "dsp_params.h"

// Whether two cells of the same type are set alike for linking, by exact
// float equality of what the type uses: the frequency for the fixed-slope
// passes and "All Pass 1" (1, 2, 7, 18..33), also the gain for the
// fixed-slope shelves (3, 4, 8..17), also Q for "Bell" and the shelves with
// Q (5, 35, 36), frequency and Q for "All Pass 2" and the high pass with Q
// (6, 34). Cells of other types or of different types never match.
bool eqCellsLinkAlike(const EqCell& a, const EqCell& b);

// Clears eq_grps of the first `channels` loudspeakers and `cells` cells of
// the record, then numbers groups upward from 1: channels and cells in
// ascending order, a cell that is not Off and has no group yet takes every
// alike cell of a later channel that has none; it gets the group only when
// it took one. The counts are held to the record's arrays.
void detectEqLinkGroups(DspParams& record, int channels, int cells);
