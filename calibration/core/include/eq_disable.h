#pragma once
// The Disable toggle of the equaliser editor (MainSettings eq_edit): while
// it is on, what goes to the box and to the calibration library has the
// selected cell switched Off, with its link group and, for a two-section
// type, the groups' second sections. The mixer record keeps the real types.

#include "project_state.h"

// Sets the type of every cell of the disabled set of the live project to
// Off in `target` (a copy of the live mixer record): nothing when eq_edit is
// off, no cell is selected or the selected cell is a low- or high-pass;
// else the selected cell's link group (the cell alone when unlinked) among
// the loudspeakers and cells in use, and when it is a first section each
// member's second section. A member of a first-section group that is no
// first section, or whose second section is missing, is left as it is.
// Returns the number of cells switched Off.
int switchOffDisabledEqCells(DspParams& target, const ProjectState& live);
