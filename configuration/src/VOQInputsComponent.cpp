#include "VOQInputsComponent.h"

VOQInputsComponent::VOQInputsComponent(VOQDelegate& owner) : delegate(owner) {}

VOQInputsComponent::~VOQInputsComponent() = default;

void VOQInputsComponent::update(const voq_inputs&, const voq_presets&) {}

void VOQInputsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff222222)); }
