#include "NoiseComponent.h"

NoiseComponent::NoiseComponent(CALDelegate& delegate) { delegate.registerComponent(this); }
