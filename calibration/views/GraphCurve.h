#pragma once

#include <juce_graphics/juce_graphics.h>

// One curve a view hands to its GraphDisplay. The view owns the record and
// the point arrays; the display only points to them.
struct GraphCurve {
  int type = 0;              // the calibration library's curve type; type 2 is drawn blue in export style
  const float* x = nullptr;  // data units
  const float* y = nullptr;
  int count = 0;
  juce::Colour colour;
  float thickness = 1.0f;  // pixels
  juce::String name;       // legend text
};
