/*
 * Measures how far two colours stand apart in luminance, from 1 for equal colours to 21 for black
 * against white. Alpha plays no part.
 */
#include "widgets/colour_contrast.h"

#include <algorithm>
#include <cmath>

namespace colourcontrast {

double relativeLuminance(juce::Colour colour) {
  auto linear = [](juce::uint8 channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.getRed()) + 0.7152 * linear(colour.getGreen()) +
         0.0722 * linear(colour.getBlue());
}

double contrastRatio(juce::Colour a, juce::Colour b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  // Lighter over darker, so swapping the arguments changes nothing.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace colourcontrast
