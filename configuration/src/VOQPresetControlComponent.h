#pragma once
// The row of preset columns the Sound Settings tab scrolls: one
// VOQPresetComponent per preset of the record it shows, side by side.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "VOQPresetComponent.h"
#include "voq.h"

class VOQDelegate;

class VOQPresetControlComponent final : public juce::Component {
 public:
  explicit VOQPresetControlComponent(VOQDelegate& delegate);
  ~VOQPresetControlComponent() override;

  int columnCount() const { return static_cast<int>(columns.size()); }
  VOQPresetComponent& column(int index) { return *columns[static_cast<size_t>(index)]; }

  // One column per preset the record holds, column i showing preset i:
  // columns are added or removed to match, and the row's width follows.
  void update(const voq_presets& presets);

  void resized() override;

 private:
  VOQDelegate& delegate;
  std::vector<std::unique_ptr<VOQPresetComponent>> columns;
};
