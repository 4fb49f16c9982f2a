#pragma once
// The grip between the Tuning page's analysis and its mixer column: a
// toggle (on = mixer minimised) on a grey bar, with a white arrow pointing
// the way a click moves the column's edge.

#include <juce_gui_basics/juce_gui_basics.h>

class SplitterBar final : public juce::Button {
 public:
  SplitterBar();

  const juce::Path& getRightArrow() const { return rightArrow; }
  const juce::Path& getLeftArrow() const { return leftArrow; }

  void resized() override;
  void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

 private:
  juce::Path rightArrow, leftArrow;
};
