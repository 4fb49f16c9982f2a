#pragma once
// The contrast of two colours after WCAG 2.x: the relative luminance of
// sRGB colours and the ratio of two of them.

#include <juce_graphics/juce_graphics.h>

namespace colourcontrast {

// Relative luminance (0 black .. 1 white) of the colour's RGB.
double relativeLuminance(juce::Colour colour);
// (L1 + 0.05) / (L2 + 0.05) with L1 the lighter one: 1 to 21.
double contrastRatio(juce::Colour a, juce::Colour b);

}  // namespace colourcontrast
