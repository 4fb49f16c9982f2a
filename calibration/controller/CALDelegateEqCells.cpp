#include "CALDelegate.h"

// Placeholders until equaliser-cell editing is built: edits change nothing,
// queries find no room, no link, no title and no handle.

void CALDelegate::setEqFreqGain(int, int, bool, float, float) {}
void CALDelegate::setEqQ(int, int, bool, float) {}
void CALDelegate::changeEqType(int, int, int) {}
void CALDelegate::deleteEq(int, int) {}
void CALDelegate::addEq(int, int, float) {}
void CALDelegate::copyEqToChannel(int, int, int) {}
void CALDelegate::pasteEq(int) {}
void CALDelegate::selectEq(int) {}
void CALDelegate::unlinkEq(int, int) {}
void CALDelegate::unlinkEqGroup(int, int) {}
bool CALDelegate::canCopyEq(int, int) { return false; }
int CALDelegate::isEqLinkedTo(int, int, int) { return 0; }
bool CALDelegate::isEqUnlinked(int, int) { return true; }
bool CALDelegate::isEqLinkedToAll(int, int) { return false; }
const char* CALDelegate::getEqTitle(int, int) { return nullptr; }
float CALDelegate::getEqHandleLevel(bool, int, int, float) { return 0.0f; }
bool CALDelegate::isOnEqCurve(int, float, float) const { return false; }
int CALDelegate::findEqHandle(int, float*, float*, float, float) { return 0; }
