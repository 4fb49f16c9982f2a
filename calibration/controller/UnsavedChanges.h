#pragma once
// Whether the open project may be dropped (quitting, opening another): it
// is unchanged since it was last saved, opened or read from the box, or the
// user answered the save question.

class CALDelegate;
struct CALProgramState;

// The project as it now is becomes the saved one (opened, saved, read from
// the box): the saved copy, its measurement, the device settings a save
// writes with it and the device records Revert to Saved brings back.
void storeSavedCopy(CALProgramState& state);

// The same measurement as the saved copy's, and the live project in its
// saved form (a mixer preset's record in its slot, the main configuration in
// front) with the device settings written as the saved copy was: everything
// a save writes but the window's state, and the settings the in-car page
// wrote for its own playback that still hold what it wrote.
bool projectUnchangedSinceSaved();

// True for a locked or unchanged project: it may be dropped unasked.
bool mayDropWithoutAsking();

// True at once when the project may be dropped unasked; otherwise asks "Do
// you want to save the changes you made?": Save saves first (true only when
// the saved copy is then up to date), Don't Save gives true, Cancel false.
bool mayDropChanges(CALDelegate& delegate);
