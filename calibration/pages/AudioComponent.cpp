#include "AudioComponent.h"

AudioComponent::AudioComponent(CALDelegate& controller) : delegate(controller) {
  delegate.registerComponent(this);
  delegate.addListener(this);
}

AudioComponent::~AudioComponent() { delegate.removeListener(this); }

void AudioComponent::delegateChanged(int) {}
void AudioComponent::updateGUI() {}
void AudioComponent::showFirstTab() {}
bool AudioComponent::isFirstTabShown() const { return false; }
