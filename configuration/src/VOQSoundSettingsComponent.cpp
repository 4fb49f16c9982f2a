#include "VOQSoundSettingsComponent.h"

#include "VOQColours.h"
#include "VOQDelegate.h"

namespace {
constexpr int margin = 4;
}  // namespace

VOQSoundSettingsComponent::VOQSoundSettingsComponent(VOQDelegate& owner) : delegate(owner) {
  viewport.setComponentID("presets viewport");
  const voq_presets presets = delegate.records().currentPresets;
  const unsigned count = std::min<unsigned>(presets.num_presets, VOQ_MAX_PRESETS);
  for (unsigned i = 0; i < count; ++i) row.addColumn(delegate);
  viewport.setViewedComponent(&row, false);
  row.update(presets);
  // Tall enough for every control of a column, which is more than the
  // smallest window leaves: the view then scrolls down to them.
  row.setSize(VOQPresetComponent::columnWidth * row.columnCount() - 1,
              VOQPresetComponent::contentHeight(delegate.records().modelCode()));
  addAndMakeVisible(viewport);
}

VOQSoundSettingsComponent::~VOQSoundSettingsComponent() = default;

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
