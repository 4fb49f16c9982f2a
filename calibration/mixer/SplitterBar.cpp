/*
 * Draws a toggle bar whose arrow follows the toggle state; resized() prepares both arrows and
 * paintButton() picks one.
 */
#include "SplitterBar.h"

SplitterBar::SplitterBar() : juce::Button("Splitter Bar") {
  setClickingTogglesState(true);
  setSize(20, 400);
}

// At 20 by 400 the right arrow has its tip at (20, 200) and its base from y 195 to 205.
void SplitterBar::resized() {
  const float w = static_cast<float>(getWidth());
  const float middle = static_cast<float>(getHeight() / 2);
  rightArrow.clear();
  rightArrow.addTriangle(0.0f, middle - 5.0f, w, middle, 0.0f, middle + 5.0f);
  leftArrow.clear();
  leftArrow.addTriangle(w, middle - 5.0f, 0.0f, middle, w, middle + 5.0f);
}

void SplitterBar::paintButton(juce::Graphics& g, bool, bool) {
  g.fillAll(juce::Colour(0xff808080));
  g.setColour(juce::Colour(0xffffffff));
  g.fillPath(getToggleState() ? leftArrow : rightArrow);
}
