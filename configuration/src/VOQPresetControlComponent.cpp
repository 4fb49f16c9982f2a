#include "VOQPresetControlComponent.h"

VOQPresetControlComponent::VOQPresetControlComponent() = default;

VOQPresetControlComponent::~VOQPresetControlComponent() = default;

void VOQPresetControlComponent::addColumn(VOQDelegate& delegate) {
  columns.push_back(std::make_unique<VOQPresetComponent>(columnCount(), delegate));
  addAndMakeVisible(*columns.back());
}

void VOQPresetControlComponent::update(const voq_presets& presets) {
  const size_t count = std::min<size_t>(columns.size(), VOQ_MAX_PRESETS);
  for (size_t i = 0; i < count; ++i) columns[i]->show(presets.presets[i]);
}

void VOQPresetControlComponent::resized() {
  for (size_t i = 0; i < columns.size(); ++i)
    columns[i]->setBounds(VOQPresetComponent::columnWidth * static_cast<int>(i), 0,
                          VOQPresetComponent::columnWidth, getHeight());
}
