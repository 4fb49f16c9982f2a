#include "EQPaneComponentSmall.h"

EQPaneComponentSmall::EQPaneComponentSmall(CALDelegate& controller) : delegate(controller) {
  delegate.registerComponent(this);
  delegate.addListener(this);
}

EQPaneComponentSmall::~EQPaneComponentSmall() { delegate.removeListener(this); }

void EQPaneComponentSmall::delegateChanged(int) {}
void EQPaneComponentSmall::refreshToggles() {}
