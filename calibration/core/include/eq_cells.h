#pragma once
// The equaliser cells of the mixer record as the editors change them: link
// groups tie cells of different loudspeakers together, and a two-section
// type keeps its second section (type + 1) in a partner cell of the same
// loudspeaker with the same frequency and gain.
//
// The editing functions look groups, types, partners and free cells up in
// the live project and write the changes into a working DspParams, which
// the controller then applies; they return whether they changed anything
// (false: refused, nothing written). Channels count 0..nchan_spk-1 and
// cells 0..neq-1 of the live record; other indices are refused.

#include <stddef.h>
#include <stdint.h>

#include "project_state.h"

// ---- Types ----

// The first sections 9, 11, 14, 16, 20, 22, 24, 28, 30 and 32.
bool isFirstSectionEqType(int32_t type);
// Low- and high-pass types: 1, 2 and 18..34.
bool isPassEqType(int32_t type);

// ---- Lookups in one record ----

struct EqCellRef {
  int channel;
  int cell;
};

// Loudspeakers and cells per loudspeaker in use, bounded by the arrays.
int eqChannelsInUse(const ProjectState& state);
int eqCellsInUse(const DspParams& dsp);
bool isEqCellInUse(const ProjectState& state, int channel, int cell);

// Off cells of a channel among its first neq; 0 for a channel outside the arrays.
int freeEqCellCount(const DspParams& dsp, int channel);
// The first Off cell of the channel other than skip; -1 for none.
int firstFreeEqCell(const DspParams& dsp, int channel, int skip = -1);
// The partner of a first-section cell: the first other cell of its channel
// of type + 1 with equal frequency and gain; -1 for none.
int eqPartnerCell(const DspParams& dsp, int channel, int cell);

// The cells of the group of (channel, cell) in scan order (channels, then
// cells); the cell alone when it is not linked.
struct EqGroupList {
  EqCellRef cells[DSP_MAX_CHANNELS * DSP_MAX_EQ_CELLS];
  int count;
};
EqGroupList eqGroupList(const ProjectState& state, int channel, int cell);
// The cell of another channel in the group of (channel, cell): the cell
// itself for its own channel, -1 when the other channel holds no member.
int eqGroupMemberIn(const ProjectState& state, int channel, int cell, int other);
// The smallest group number no cell in use carries.
int32_t unusedEqGroupNumber(const ProjectState& state);

// The current loudspeaker's cells that are not Off, in cell order, as the
// graph marks them.
struct ActiveEqCell {
  int cell;
  bool current;  // the selected cell
  bool linked;   // member of a link group
};
struct ActiveEqCells {
  ActiveEqCell cells[DSP_MAX_EQ_CELLS];
  int count;
};
ActiveEqCells activeEqCells(const ProjectState& state);

// ---- Queries for the editors' menus (the live project) ----

bool canCopyEqCell(const ProjectState& state, int channel, int cell);
// -1 when other is the channel itself, 1 when other holds a member of the
// cell's group, else 0 (also for negative arguments or an unlinked cell).
int eqCellLinkedTo(const ProjectState& state, int channel, int cell, int other);
// Other channels holding a member of the cell's group.
int eqLinkedChannelCount(const ProjectState& state, int channel, int cell);
// The title: the type's name, then a blank and the loudspeaker name of
// every channel holding a member (the channel itself when not linked),
// truncated to fit size bytes with its terminating zero. false (and an
// empty text) for an Off cell, a type above 36 or an invalid cell.
bool eqCellTitle(const ProjectState& state, int channel, int cell, char* title, size_t size);

// ---- Editing ----

// Moves the cell, its group and their partners to the frequency (clamped to
// 20..24000 Hz, NaN giving 20) and gain (clamped to -20..+20 dB, NaN giving 0).
bool moveEqCell(const ProjectState& live, DspParams& working, int channel, int cell, float freq_Hz,
                float gain_dB);
// Sets Q of the cell and its group (partners keep theirs).
bool setEqCellQ(const ProjectState& live, DspParams& working, int channel, int cell, float q);
// Changes the type of the cell and its group, creating, retyping or removing
// partners. Refused for a type outside 0..36, or when a new partner finds
// no free cell in some member's channel.
bool changeEqCellType(const ProjectState& live, DspParams& working, int channel, int cell, int32_t type);
// Turns the cell, its group and their partners Off and unlinks them.
bool deleteEqCell(const ProjectState& live, DspParams& working, int channel, int cell);
// A new unlinked cell of type 1..36 at max(1000 freq_kHz, 20) Hz, 0 dB, Q
// 2 in the first free cell (its partner in the next); returns the cell, or
// -1 when there is no room.
int addEqCell(const ProjectState& live, DspParams& working, int channel, int32_t type, float freq_kHz);
// Channels other than this one in the channel's active auto-link table
// entry, bit d for channel d.
uint32_t eqAutoLinkTargets(const ProjectState& live, int channel);
// Copies the working cell (and a partner) into free cells of another
// channel, both cells taking the cell's group or a new one.
bool copyEqCellToChannel(const ProjectState& live, DspParams& working, int channel, int cell, int target);
// Puts the clipboard cell (count 2: with a partner) into free cells;
// returns the first, or -1 when refused.
int pasteEqCell(const ProjectState& live, DspParams& working, int channel, const EqCell& clipboard,
                int clipboardCount);
// Takes the cell out of its group in both records, and dissolves every
// group then left with one member.
bool unlinkEqCell(ProjectState& live, DspParams& working, int channel, int cell);
// Unlinks every member of the cell's group in both records.
bool unlinkEqCellGroup(ProjectState& live, DspParams& working, int channel, int cell);

// ---- The equaliser curve (the calibration library's main state) ----

// Level in dB of a loudspeaker's equaliser curve at a frequency taken in
// whole Hz (at least 20); false, with a line on the error stream, when the
// library refuses.
bool eqCurveLevelDb(int channel, double freq_Hz, bool crossoverAware, float& level_dB);

// The frequency views that show the current loudspeaker's equaliser curve
// and edit its cells.
enum EqView : int { overviewEqView = 0, detailEqView = 1, decayEqView = 2 };

// Whether the view shows the equaliser curve of the current loudspeaker;
// a value outside EqView is not tested (true).
bool eqViewShowsCurve(const ProjectState& live, EqView view);
// The handle level of a cell: its gain less the curve's level at its
// frequency, plus the offset, rounded to 0.1 dB halves away from zero; 0
// during a comparison, for an invalid cell or when the library refuses.
float eqHandleLevel(const ProjectState& live, bool comparison, int channel, int cell, float offset_dB);
// Whether the level lies within 0.3 dB of the current loudspeaker's curve
// at max(1000 freq_kHz, 20) Hz.
bool isOnEqCurveAt(const ProjectState& live, bool comparison, EqView view, float freq_kHz, float level_dB);
// The handle hit at the pointer: among the current loudspeaker's cells that
// are not Off the one nearest the pointer's frequency, when it lies within a
// tenth of that frequency and the level within 0.3 dB of the curve there.
// Returns 1 + its index, or 0. handle_kHz (optional) receives the nearest
// cell's frequency, curve_dB (optional) the curve level on a hit.
int findEqHandleAt(const ProjectState& live, EqView view, float* handle_kHz, float* curve_dB,
                   float pointer_kHz, float pointer_dB);
