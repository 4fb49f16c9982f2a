#include "DemoComponent.h"

DemoComponent::DemoComponent(CALDelegate& delegate) { delegate.registerComponent(this); }

void DemoComponent::loadSong(int) {}
void DemoComponent::updateGUI() {}
