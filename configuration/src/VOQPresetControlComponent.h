#pragma once
// The row of preset columns the Sound Settings tab scrolls: one
// VOQPresetComponent per preset, side by side.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "VOQPresetComponent.h"
#include "voq.h"

class VOQDelegate;

class VOQPresetControlComponent final : public juce::Component {
 public:
  VOQPresetControlComponent();
  ~VOQPresetControlComponent() override;

  // Appends the column of the next preset.
  void addColumn(VOQDelegate& delegate);
  int columnCount() const { return static_cast<int>(columns.size()); }
  VOQPresetComponent& column(int index) { return *columns[static_cast<size_t>(index)]; }

  // Column i shows preset i of the record; later presets have no column.
  void update(const voq_presets& presets);

  void resized() override;

 private:
  std::vector<std::unique_ptr<VOQPresetComponent>> columns;
};
