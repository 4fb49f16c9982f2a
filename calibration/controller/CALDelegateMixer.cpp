#include "CALDelegate.h"

// Placeholders until the mixer-record application and link detection are
// built.

void CALDelegate::applyMixerSettings(const DspParams&, bool) {}
void CALDelegate::detectLinkedEqBands(int) {}
