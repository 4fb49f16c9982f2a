#include "EQPaneComponent.h"

EQPaneComponent::EQPaneComponent(CALDelegate& controller) : delegate(controller) {
  delegate.registerComponent(this);
  delegate.addListener(this);
}

EQPaneComponent::~EQPaneComponent() { delegate.removeListener(this); }

void EQPaneComponent::delegateChanged(int) {}
void EQPaneComponent::refreshFromDelegate() {}
EQPaneComponent::GainDelayWidths EQPaneComponent::getGainDelayWidths() const { return {}; }
