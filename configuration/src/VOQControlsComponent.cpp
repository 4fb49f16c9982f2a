#include "VOQControlsComponent.h"

VOQControlsComponent::VOQControlsComponent(VOQDelegate& owner) : delegate(&owner) {}

VOQControlsComponent::~VOQControlsComponent() = default;

void VOQControlsComponent::updateControls(const voq_inputs&, const voq_control&, const voq_presets&) {}

void VOQControlsComponent::updateSetup(const voq_setup&) {}

void VOQControlsComponent::updateVersionInfo(const voq_version&) {}

void VOQControlsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }
