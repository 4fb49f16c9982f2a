/*
 * Stacks the owned channel strips vertically at the first strip's size; adding one does not lay it
 * out, so a resize must follow.
 */
#include "VOQCompactChannelControlComponent.h"

VOQCompactChannelControlComponent::VOQCompactChannelControlComponent() = default;

VOQCompactChannelControlComponent::~VOQCompactChannelControlComponent() = default;

void VOQCompactChannelControlComponent::clearStrips() { strips.clear(); }

void VOQCompactChannelControlComponent::addStrip(std::unique_ptr<VOQCompactChannelComponent> strip) {
  // Must come before the move, which leaves `strip` null.
  addAndMakeVisible(*strip);
  strips.push_back(std::move(strip));
}

void VOQCompactChannelControlComponent::updateColour() {
  for (auto& strip : strips) strip->refresh();
}

void VOQCompactChannelControlComponent::resized() {
  if (strips.empty()) return;
  const int width = strips.front()->getWidth();
  const int height = strips.front()->getHeight();
  // With strips 24 pixels high, strip 2 sits at y = 48.
  for (size_t i = 0; i < strips.size(); ++i)
    strips[i]->setBounds(0, static_cast<int>(i) * height, width, height);
}
