#include "MeasurementComponent.h"

MeasurementComponent::MeasurementComponent(CALDelegate& delegate) { delegate.registerComponent(this); }

void MeasurementComponent::updateGUI() {}
void MeasurementComponent::showPeakLevel(int, float) {}
