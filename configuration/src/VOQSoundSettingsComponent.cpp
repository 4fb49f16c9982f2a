#include "VOQSoundSettingsComponent.h"

VOQSoundSettingsComponent::VOQSoundSettingsComponent(VOQDelegate& owner) : delegate(owner) {}

VOQSoundSettingsComponent::~VOQSoundSettingsComponent() = default;

void VOQSoundSettingsComponent::update(const voq_presets&) {}

void VOQSoundSettingsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }
