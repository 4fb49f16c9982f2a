#pragma once
// What the Testing page's processing panels share: the controller they are
// built with, a fixed layout (resized moves nothing) and a dark grey fill
// beneath their controls.

#include <juce_gui_basics/juce_gui_basics.h>

#include "CALDelegate.h"

class ProcessingPanel : public juce::Component {
 public:
  void paint(juce::Graphics& g) override;
  void resized() override;

 protected:
  explicit ProcessingPanel(CALDelegate& delegate);

  CALDelegate& delegate_;
};
