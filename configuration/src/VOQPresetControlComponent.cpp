/*
 * Keeps one column per preset, with the owner's delegate shared among them. An update matches the
 * columns to the record, refreshes their contents and sets the row's width; resized lays them out
 * left to right.
 */
#include "VOQPresetControlComponent.h"

#include <algorithm>

VOQPresetControlComponent::VOQPresetControlComponent(VOQDelegate& owner) : delegate(owner) {}

VOQPresetControlComponent::~VOQPresetControlComponent() = default;

void VOQPresetControlComponent::update(const voq_presets& presets) {
  const size_t count = std::min<size_t>(presets.num_presets, VOQ_MAX_PRESETS);
  columns.resize(std::min(columns.size(), count));
  while (columns.size() < count) {
    // columnCount() is read before the push, so the new column receives its own index.
    columns.push_back(std::make_unique<VOQPresetComponent>(columnCount(), delegate));
    addAndMakeVisible(*columns.back());
  }
  for (size_t i = 0; i < count; ++i) columns[i]->show(presets.presets[i]);
  // With no presets the sum is -1, which is raised to 0.
  setSize(std::max(0, VOQPresetComponent::columnWidth * columnCount() - 1), getHeight());
}

void VOQPresetControlComponent::resized() {
  for (size_t i = 0; i < columns.size(); ++i)
    columns[i]->setBounds(VOQPresetComponent::columnWidth * static_cast<int>(i), 0,
                          VOQPresetComponent::columnWidth, getHeight());
}
