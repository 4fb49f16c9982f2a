#include "VOQOutputsComponent.h"

VOQOutputsComponent::VOQOutputsComponent(VOQDelegate& owner, int width, int height) : delegate(&owner) {
  setSize(width, height);
}

VOQOutputsComponent::~VOQOutputsComponent() = default;

void VOQOutputsComponent::update(const juce::StringArray&, const voq_calibration&, const juce::Array<int>&) {}

void VOQOutputsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }
