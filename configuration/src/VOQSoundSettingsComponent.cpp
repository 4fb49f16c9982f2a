#include "VOQSoundSettingsComponent.h"

#include "VOQColours.h"
#include "VOQDelegate.h"

namespace {
constexpr int margin = 4;
}  // namespace

VOQSoundSettingsComponent::VOQSoundSettingsComponent(VOQDelegate& owner) : delegate(owner), row(owner) {
  viewport.setComponentID("presets viewport");
  viewport.setViewedComponent(&row, false);
  // Tall enough for every control of a column, which is more than the
  // smallest window leaves: the view then scrolls down to them.
  row.setSize(0, VOQPresetComponent::contentHeight(delegate.records().modelCode()));
  row.update(delegate.records().currentPresets);
  addAndMakeVisible(viewport);
}

VOQSoundSettingsComponent::~VOQSoundSettingsComponent() = default;

void VOQSoundSettingsComponent::update(const voq_presets& presets) {
  const int width = row.getWidth();
  row.update(presets);
  // The view's width follows the row's once the tab has its size.
  if (row.getWidth() != width && !getLocalBounds().isEmpty()) resized();
}

void VOQSoundSettingsComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(voqBackgroundColour)); }

void VOQSoundSettingsComponent::resized() {
  const int minimumHeight = VOQPresetComponent::contentHeight(delegate.records().modelCode());
  // Twice: the row's height follows the visible height once the scroll bars
  // have appeared or gone.
  for (int pass = 0; pass < 2; ++pass) {
    viewport.setBounds(margin, margin, std::min(row.getWidth(), getWidth() - 2 * margin),
                       getHeight() - margin);
    row.setBounds(0, 0, row.getWidth(), std::max(viewport.getMaximumVisibleHeight(), minimumHeight));
  }
}
