#pragma once
// Finding every text a component paints, with the colour it lands in and the
// background under it, to check that the text is readable: contrast ratios
// after WCAG 2.x (relative luminance of sRGB colours), and nothing drawn
// under or over the text that cuts through it.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

#include "widgets/colour_contrast.h"

namespace testsupport {

// One run of glyphs drawn with one fill.
struct PaintedText {
  juce::Rectangle<int> area;  // the pixels the glyphs cover
  juce::Colour text;          // the fill as it lands on the background (opaque)
  juce::Colour background;    // what lay under the glyphs (the median by luminance)
  // Share of the glyphs' pixels that lay on something else than that
  // background (another text, an icon, an edge): the text crosses it.
  double crossing = 0.0;
  // Share of the glyphs' pixels that later drawing changed: the text is
  // (partly) covered.
  double covered = 0.0;
  double contrast() const { return colourcontrast::contrastRatio(text, background); }
};

struct PaintedTexts {
  std::vector<PaintedText> texts;
  // Runs drawn inside a transparency layer, which are not measured.
  int unmeasured = 0;
  juce::Image image;  // the picture painted
};

// Paints the component and its children over an opaque background and
// returns every visible text run that covers at least one pixel. Each run is
// drawn once more in a probe colour to find its pixels, so text in the
// colour of its background is found too; text drawn fully transparent (the
// framework's labels for screen readers) is left out.
PaintedTexts paintTexts(juce::Component& component, juce::Colour background = juce::Colours::black);

// Paints the component and checks every visible text run: at least the
// minimum contrast on its background, lying on one plain background and
// not covered by later drawing. The failure lists each fault with its place.
::testing::AssertionResult textsReadable(juce::Component& component, double minimumContrast = 4.5,
                                         juce::Colour background = juce::Colours::black);

}  // namespace testsupport
