#include "CALDelegate.h"

// Placeholders until sending and reading are built: nothing reaches the box.

void CALDelegate::sendToVOQ(bool) {}
void CALDelegate::readFromVOQ() {}
void CALDelegate::buildLoudspeakerList(ProjectState&) {}
void CALDelegate::convertDeviceEqTypes(bool) {}
