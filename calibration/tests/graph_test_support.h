#pragma once
// A graph display on a controller for tests, and checks of what it painted
// (beside testsupport/widgets.h).

#include <gtest/gtest.h>

#include <memory>

#include "CALDelegate.h"
#include "CALProgramState.h"
#include "GraphDisplay.h"
#include "testsupport/widgets.h"

namespace graphtest {

// A 400 x 300 display of the given kind (plot area (24, 5, 364, 271)) on a
// fresh controller and program state.
class GraphFixture : public testing::Test {
 protected:
  explicit GraphFixture(int kind = 0) : display(delegate, kind) { display.setSize(400, 300); }

  static ProjectState& live() { return programState().live; }

  // Fresh at the start, and left fresh for the next test (destroyed last).
  struct FreshState {
    FreshState() { resetProgramState(); }
    ~FreshState() { resetProgramState(); }
  } freshState;
  CALDelegate delegate;
  GraphDisplay display;
};

inline int countColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                       int tolerance = 8) {
  int count = 0;
  area = area.getIntersection(image.getBounds());
  for (int y = area.getY(); y < area.getBottom(); ++y)
    for (int x = area.getX(); x < area.getRight(); ++x)
      count += widgettest::colourNear(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
  return count;
}

inline bool hasColour(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                      int tolerance = 8) {
  return countColour(image, area, colour, tolerance) > 0;
}

// Whether some pixel of the area differs clearly from the background: text
// was drawn there.
inline bool hasTextIn(const juce::Image& image, juce::Rectangle<int> area,
                      juce::Colour background = juce::Colours::black) {
  area = area.getIntersection(image.getBounds());
  for (int y = area.getY(); y < area.getBottom(); ++y)
    for (int x = area.getX(); x < area.getRight(); ++x)
      if (!widgettest::colourNear(image.getPixelAt(x, y), background, 48)) return true;
  return false;
}

}  // namespace graphtest
