#pragma once
// The text report of a project: the gain, delay, polarity and equaliser
// cells of every loudspeaker channel, then each cell's biquad coefficients
// at 48000 Hz as the box's equaliser type designs it. Everything is read
// from the mixer record and the loudspeaker names of one ProjectState.

#include <stddef.h>
#include <stdio.h>

#include "kv.h"
#include "project_state.h"

enum {
  REPORT_LINE_SIZE = 256, /* a cell's line with its terminating zero */
  REPORT_MAX_LINKED = 16  /* entries of a line's list of linked channels */
};

// One line describing a cell: the type's name (the Bell padded to 26
// characters when padded is set), its frequency, gain and Q as the type
// uses them, and with withLinks, when its link group holds two or more
// cells, " -" and the loudspeaker name of each (a channel once per cell, at
// most REPORT_MAX_LINKED). Appends stop at the end of the text, which always
// ends with a zero. false (empty text) for an Off cell, a type outside
// 1..36 or a cell outside the record.
bool formatEqLine(const ProjectState& state, int channel, int cell, bool withLinks, bool padded, char* text,
                  size_t size);

// The section that reports the cell at 48000 Hz, designed for the box's type
// of the cell's library type; the identity outside 20..45600 Hz, for a type
// that needs a gain with |gain| <= 0.01 dB, or for a type the box lacks.
BiquadCoeffs reportCellCoefficients(const EqCell& cell);

// Writes the whole report; false when the stream reports an error.
bool writeReport(FILE* file, const ProjectState& state);

// Writes the report to path the safe way (a temporary file renamed over the
// target); false, with an existing file left as it was, when it cannot be
// created, written or committed.
bool saveReport(const char* path, const ProjectState& state);
