#include "CALDelegate.h"

// Placeholders until the mixer and view setters are built: nothing is
// applied.

void CALDelegate::setMixerSettings(const DspParams&, bool) {}
void CALDelegate::updateCalParams(bool) {}
void CALDelegate::validateSelections() {}
void CALDelegate::setMainSettings(const MainSettings&) {}
void CALDelegate::selectPreset(int) {}
void CALDelegate::setOverviewSettings(const OverviewSettings&) {}
void CALDelegate::setDistortionSettings(const DistortionSettings&) {}
void CALDelegate::setWaterfallSettings(const WaterfallSettings&) {}
void CALDelegate::setTimeDomainSettings(const TimeDomainSettings&) {}
void CALDelegate::setClaritySettings(const ClaritySettings&, bool) {}
