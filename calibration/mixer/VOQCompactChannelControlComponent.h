#pragma once
// The channel strips of the gain and delay panel, stacked from the top: the
// component its viewport scrolls. It owns the strips.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

#include "VOQCompactChannelComponent.h"

class VOQCompactChannelControlComponent final : public juce::Component {
 public:
  VOQCompactChannelControlComponent();
  ~VOQCompactChannelControlComponent() override;

  // Deletes every strip.
  void clearStrips();
  // Appends a strip and shows it.
  void addStrip(std::unique_ptr<VOQCompactChannelComponent> strip);
  int getNumStrips() const { return static_cast<int>(strips.size()); }
  VOQCompactChannelComponent& getStrip(int index) const { return *strips.at(static_cast<size_t>(index)); }

  // Refills every strip from the working copy without notification: values,
  // size choices and name colours.
  void updateColour();

  void resized() override;

 private:
  std::vector<std::unique_ptr<VOQCompactChannelComponent>> strips;

  JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VOQCompactChannelControlComponent)
};
