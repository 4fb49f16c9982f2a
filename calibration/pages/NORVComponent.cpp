#include "NORVComponent.h"

NORVComponent::NORVComponent(CALDelegate& delegate) { delegate.registerComponent(this); }

void NORVComponent::updateGUI() {}
void NORVComponent::sendDspParams() {}
