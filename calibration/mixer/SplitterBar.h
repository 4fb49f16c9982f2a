#pragma once
// The bar that toggles the mixer pane between its full and minimised form.
// Least form until it is built.

#include <juce_gui_basics/juce_gui_basics.h>

class SplitterBar final : public juce::Button {
 public:
  SplitterBar();

  void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};
