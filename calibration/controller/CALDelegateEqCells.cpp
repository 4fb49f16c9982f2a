// Editing the equaliser cells of the mixer record: the operations look up in
// the live record, write the working record and apply it; the queries read
// the live record. The record arithmetic is in eq_cells.h.

#include "CALDelegate.h"
#include "CALDelegateInternals.h"
#include "CALProgramState.h"
#include "eq_cells.h"

namespace {

ProjectState& live() { return programState().live; }

// Makes (channel, cell) current in both copies and clears the disable switch.
void makeCurrent(CALDelegate& delegate, int channel, int cell) {
  // Both copies are written so that the selection is the same in each. A cell of -1 leaves the
  // channel selected with no cell current, as deleteEq uses it.
  for (MainSettings* main : {&live().main, &internals(delegate).workingState.main}) {
    main->spk_select = channel;
    main->eq_select = cell;
    main->eq_edit = 0;
  }
}

void markViewsAndNotify(CALDelegate& delegate) {
  // The object is a temporary, but its members are references, so these assignments reach the
  // delegate's own flags.
  CALDelegateInternals data = internals(delegate);
  data.overviewDirty = data.decayDirty = data.detailDirty = data.timeDomainDirty = data.clarityDirty = true;
  delegate.notifyListeners(CALDelegate::eqCellChanged);
}

// What every cell edit ends with: the working record applied, then the views
// marked and the listeners told.
void apply(CALDelegate& delegate, bool notify = true) {
  // Applied before the listeners are told, because the queries they may call read the live record.
  delegate.setMixerSettings(internals(delegate).workingState.dsp, false);
  if (notify) markViewsAndNotify(delegate);
}

}  // namespace

// A comparison in progress or a refused move ends the edit before the selection changes. With
// notify false the values are still applied, but no view is marked and no listener is called.
void CALDelegate::setEqFreqGain(int c, int k, bool notify, float freqHz, float gainDb) {
  if (comparisonActive || !moveEqCell(live(), workingState.dsp, c, k, freqHz, gainDb)) return;
  makeCurrent(*this, c, k);
  apply(*this, notify);
}

void CALDelegate::setEqQ(int c, int k, bool notify, float q) {
  if (comparisonActive || !setEqCellQ(live(), workingState.dsp, c, k, q)) return;
  makeCurrent(*this, c, k);
  apply(*this, notify);
}

void CALDelegate::changeEqType(int c, int type, int k) {
  if (comparisonActive || !changeEqCellType(live(), workingState.dsp, c, k, type)) return;
  makeCurrent(*this, c, k);
  apply(*this);
}

void CALDelegate::deleteEq(int c, int k) {
  if (!deleteEqCell(live(), workingState.dsp, c, k)) return;
  // The deleted cell can no longer be the current one, so the channel is kept and the cell
  // selection is dropped.
  makeCurrent(*this, c, -1);
  apply(*this);
}

// The frequency is in kHz here, while setEqFreqGain takes Hz. A negative cell means that none was
// added, and everything stays as it was.
void CALDelegate::addEq(int c, int type, float freqKHz) {
  const int cell = addEqCell(live(), workingState.dsp, c, type, freqKHz);
  if (cell < 0) return;
  makeCurrent(*this, c, cell);
  // A bit mask with one bit per channel: the value 5 has bits 0 and 2 set, so the new cell is
  // copied to channels 0 and 2.
  const uint32_t targets = eqAutoLinkTargets(live(), c);
  for (int d = 0; d < DSP_MAX_CHANNELS; ++d)
    if ((targets >> d) & 1u) copyEqToChannel(c, cell, d);
  apply(*this);
}

void CALDelegate::copyEqToChannel(int c, int k, int targetChannel) {
  if (!copyEqCellToChannel(live(), workingState.dsp, c, k, targetChannel)) return;
  apply(*this);
}

void CALDelegate::pasteEq(int c) {
  const int cell = pasteEqCell(live(), workingState.dsp, c, eqClipboard, eqClipboardCount);
  if (cell < 0) return;
  makeCurrent(*this, c, cell);
  apply(*this);
}

// An unused cell leaves the clipboard as it was. For a type that is the first of two sections only
// that cell is kept, and the count of 2 tells pasteEqCell that the filter takes two.
void CALDelegate::copyEq(int c, int k) {
  if (!isEqCellInUse(live(), c, k)) return;
  eqClipboard = live().dsp.eq_cells[c][k];
  eqClipboardCount = isFirstSectionEqType(eqClipboard.type) ? 2 : 1;
}

int CALDelegate::copiedEqSections() const { return eqClipboardCount; }

// Changes only the selection, so no mixer settings are applied, and the time-domain and clarity
// views are not marked.
void CALDelegate::selectEq(int k) {
  for (MainSettings* main : {&live().main, &workingState.main}) {
    main->eq_select = k;
    main->eq_edit = 0;
  }
  overviewDirty = decayDirty = detailDirty = true;
  notifyListeners(eqCellChanged);
}

void CALDelegate::unlinkEq(int c, int k) {
  // Group numbers do not reach the device: nothing is sent.
  if (unlinkEqCell(live(), workingState.dsp, c, k)) markViewsAndNotify(*this);
}

void CALDelegate::unlinkEqGroup(int c, int k) {
  if (!unlinkEqCellGroup(live(), workingState.dsp, c, k)) return;
  // The live record is set directly instead of through setMixerSettings, since group numbers need
  // no send.
  live().dsp = workingState.dsp;
  markViewsAndNotify(*this);
}

// ==== Queries ====

bool CALDelegate::canCopyEq(int c, int k) { return canCopyEqCell(live(), c, k); }

int CALDelegate::isEqLinkedTo(int c, int k, int otherChannel) {
  return eqCellLinkedTo(live(), c, k, otherChannel);
}

bool CALDelegate::isEqUnlinked(int c, int k) { return eqLinkedChannelCount(live(), c, k) == 0; }

bool CALDelegate::isEqLinkedToAll(int c, int k) {
  // The channel itself is not among its linked ones, hence the minus one: with 8 channels in use,
  // a count of 7 means linked to all. With a single channel in use the counts 0 and 0 match, so a
  // cell in use there is both unlinked and linked to all.
  return isEqCellInUse(live(), c, k) && eqLinkedChannelCount(live(), c, k) == eqChannelsInUse(live()) - 1;
}

const char* CALDelegate::getEqTitle(int c, int k) {
  // One buffer serves all calls: the next title overwrites the last, so a caller must copy the
  // text to keep it. The result is null when the cell has no title.
  static char title[256];
  return eqCellTitle(live(), c, k, title, sizeof title) ? title : nullptr;
}

float CALDelegate::getEqHandleLevel(bool comparison, int c, int k, float offsetDb) {
  return eqHandleLevel(live(), comparison, c, k, offsetDb);
}

bool CALDelegate::isOnEqCurve(EqView view, float freqKHz, float levelDb) const {
  return isOnEqCurveAt(live(), comparisonActive, view, freqKHz, levelDb);
}

int CALDelegate::findEqHandle(EqView view, float* outFreqKHz, float* outLevelDb, float freqKHz,
                              float levelDb) {
  return findEqHandleAt(live(), view, outFreqKHz, outLevelDb, freqKHz, levelDb);
}
