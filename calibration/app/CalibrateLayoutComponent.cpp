#include "CalibrateLayoutComponent.h"

CalibrateLayoutComponent::CalibrateLayoutComponent(CALDelegate& delegate) {
  delegate.registerComponent(this);
}

void CalibrateLayoutComponent::setMinimised(bool shouldBeMinimised) {
  minimised = shouldBeMinimised;
  resized();
}
