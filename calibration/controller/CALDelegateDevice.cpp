#include "CALDelegate.h"

// Placeholders until sending, reading, the sound-device rescan and the
// device-error dialog are built: nothing reaches the box or the sound card.

void CALDelegate::sendToVOQ(bool) {}
void CALDelegate::readFromVOQ() {}
void CALDelegate::buildLoudspeakerList(ProjectState&) {}
void CALDelegate::convertDeviceEqTypes(bool) {}
void CALDelegate::rescanSoundDevices(bool, ProjectState&) {}
void CALDelegate::showDeviceError() {}
