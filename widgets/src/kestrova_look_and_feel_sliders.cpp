/*
 * Paints linear sliders and builds the text box that shows their value. The background call draws
 * only the track; the thumb call draws a flat body for the single-value styles, two pointers for
 * the two-value styles and both for the three-value styles, while bar styles get neither.
 * rangePointers works out where the pointers go, and drawSliderPointer paints them one at a time.
 * Track and thumb take their size from thumbRadius, which keeps them in proportion.
 */
#include "widgets/kestrova_look_and_feel.h"

namespace {

// fillSliderTrack treats whatever this rejects as vertical, so a horizontal style missing from the
// list would get an upright track.
bool isHorizontalStyle(juce::Slider::SliderStyle style) {
  return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar ||
         style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal;
}

bool isBarStyle(juce::Slider::SliderStyle style) {
  return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

// A flat thumb body with a thin outline and a centre mark across it.
void drawThumbBody(juce::Graphics& g, juce::Rectangle<float> body, juce::Rectangle<float> mark,
                   juce::Colour fill, juce::Colour markColour) {
  g.setColour(fill);
  g.fillRoundedRectangle(body, 1.0f);
  g.setColour(markColour);
  g.drawRoundedRectangle(body, 1.0f, 0.5f);
  g.fillRoundedRectangle(mark, 1.0f);
}

}  // namespace

void KESTROVALookAndFeel::fillSliderTrack(juce::Graphics& g, int x, int y, int width, int height,
                                          juce::Slider& slider, float cornerSize) {
  const float r = thumbRadius(slider);
  // The cast to uint8 selects the 0 to 255 form of withAlpha; the float form runs from 0 to 1.
  // Black at 0x1a (about 10%) tints an enabled track, and 0x80 (about 50%) makes a disabled one
  // clearly darker.
  const auto shade =
      juce::Colours::black.withAlpha(static_cast<juce::uint8>(slider.isEnabled() ? 0x1a : 0x80));
  const auto fill = slider.findColour(juce::Slider::trackColourId).overlaidWith(shade);
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  const auto fw = static_cast<float>(width);
  const auto fh = static_cast<float>(height);
  juce::Path track;
  // The track is r thick, centred across the slider, and runs half of r past each end so that it
  // still shows under a thumb at its limit. With r = 8, x = 10 and width = 100 it starts at 6 and
  // is 108 long.
  if (isHorizontalStyle(slider.getSliderStyle()))
    track.addRoundedRectangle(fx - 0.5f * r, fy + 0.5f * fh - 0.5f * r, fw + r, r, cornerSize);
  else
    track.addRoundedRectangle(fx + 0.5f * fw - 0.5f * r, fy - 0.5f * r, r, fh + r, cornerSize);
  g.setColour(fill);
  g.fillPath(track);
  g.setColour(juce::Colour(0x4c000000));
  g.strokePath(track, juce::PathStrokeType(0.5f));
}

void KESTROVALookAndFeel::drawLinearSliderBackground(juce::Graphics& g, int x, int y, int width, int height,
                                                     float, float, float, juce::Slider::SliderStyle,
                                                     juce::Slider& slider) {
  fillSliderTrack(g, x, y, width, height, slider, 2.0f);
}

// Fills in the lower and upper pointer for the two-value and three-value styles. For other styles
// it returns false and leaves the array untouched, so the caller must test the result before
// drawing.
bool KESTROVALookAndFeel::rangePointers(int x, int y, int width, int height, float minSliderPos,
                                        float maxSliderPos, juce::Slider::SliderStyle style, float r,
                                        std::array<Pointer, 2>& pointers) {
  const auto fx = static_cast<float>(x);
  const auto fy = static_cast<float>(y);
  const auto fw = static_cast<float>(width);
  const auto fh = static_cast<float>(height);
  if (style == juce::Slider::TwoValueVertical || style == juce::Slider::ThreeValueVertical) {
    const float sr = juce::jmin(r, 0.4f * fw);
    // The pointers sit on either side of the centre line with their tips towards it. The limits
    // keep them inside a narrow slider: with x = 0, width = 30 and r = 10 the left one would start
    // at -5 and is held at 0, and the right one starts at 10 instead of 15 so that it ends at 30.
    pointers = {Pointer{juce::jmax(0.0f, fx + 0.5f * fw - 2.0f * r), minSliderPos - r, 2.0f * r, 1},
                Pointer{juce::jmin(fx + fw - 2.0f * r, fx + 0.5f * fw), maxSliderPos - sr, 2.0f * r, 3}};
    return true;
  }
  if (style == juce::Slider::TwoValueHorizontal || style == juce::Slider::ThreeValueHorizontal) {
    const float sr = juce::jmin(r, 0.4f * fh);
    const float ky = fy + 0.5f * fh;
    // The last number is a count of clockwise quarter turns from a tip that points up: 2 points
    // down from above the centre line, and 4 is a full turn, so it points up from below.
    pointers = {Pointer{minSliderPos - sr, juce::jmax(0.0f, ky - 2.0f * r), 2.0f * r, 2},
                Pointer{maxSliderPos - r, juce::jmin(fy + fh - 2.0f * r, ky), 2.0f * r, 4}};
    return true;
  }
  return false;
}

void KESTROVALookAndFeel::drawLinearSliderThumb(juce::Graphics& g, int x, int y, int width, int height,
                                                float sliderPos, float minSliderPos, float maxSliderPos,
                                                juce::Slider::SliderStyle style, juce::Slider& slider) {
  const float r = thumbRadius(slider);
  const auto fill = thumbColour(slider, 0.4f);
  const auto mark = juce::Colour(accentBlue).withMultipliedBrightness(slider.isEnabled() ? 1.0f : 0.4f);

  // The body is 1.5 r along the travel and 2 r across it, with the mark centred on sliderPos. With
  // r = 8 that is 12 by 16 with a mark 2 wide, starting 1 before the position.
  if (style == juce::Slider::LinearHorizontal || style == juce::Slider::ThreeValueHorizontal) {
    const float ky = static_cast<float>(y) + 0.5f * static_cast<float>(height);
    drawThumbBody(g, {sliderPos - 0.75f * r, ky - r, 1.5f * r, 2.0f * r},
                  {sliderPos - 0.125f * r, ky - r, 0.25f * r, 2.0f * r}, fill, mark);
  } else if (style == juce::Slider::LinearVertical || style == juce::Slider::ThreeValueVertical) {
    const float kx = static_cast<float>(x) + 0.5f * static_cast<float>(width);
    drawThumbBody(g, {kx - r, sliderPos - 0.75f * r, 2.0f * r, 1.5f * r},
                  {kx - r, sliderPos - 0.125f * r, 2.0f * r, 0.25f * r}, fill, mark);
  }

  std::array<Pointer, 2> pointers{};
  if (rangePointers(x, y, width, height, minSliderPos, maxSliderPos, style, r, pointers))
    for (const auto& p : pointers)
      drawSliderPointer(g, p.x, p.y, p.diameter, fill, mark, pointerOutlineThickness(slider), p.direction);
}

void KESTROVALookAndFeel::drawSliderPointer(juce::Graphics& g, float x, float y, float d,
                                            const juce::Colour& fillColour, const juce::Colour& outlineColour,
                                            float outlineThickness, int direction) {
  // A pointer no larger than its outline setting is skipped.
  if (d <= outlineThickness) return;
  juce::Path p;
  // The outline is drawn with its tip at the top and then turned about the centre of its d by d
  // box, so x and y name the same box corner for each direction.
  p.startNewSubPath(x + 0.5f * d, y);
  p.lineTo(x + d, y + 0.6f * d);
  p.lineTo(x + d, y + d);
  p.lineTo(x, y + d);
  p.lineTo(x, y + 0.6f * d);
  p.closeSubPath();
  p.applyTransform(juce::AffineTransform::rotation(
      static_cast<float>(direction) * juce::MathConstants<float>::halfPi, x + 0.5f * d, y + 0.5f * d));

  // Laying the fill over white makes the body opaque, so the track does not show through a
  // translucent thumb colour.
  g.setColour(juce::Colours::white.overlaidWith(fillColour));
  g.fillPath(p);

  // Radial shade with a radius of 0.7 d, which just about reaches the corners of the box. For d =
  // 20 the radius is 14: clear out to 7, faint at 9.8 and darkest at the rim. outlineThickness
  // sets how strong the shade is; the stroke below has a fixed width.
  juce::ColourGradient shade(
      juce::Colours::transparentBlack, x + 0.5f * d, y + 0.5f * d,
      juce::Colours::black.withAlpha(0.5f * outlineThickness * fillColour.getFloatAlpha()), x - 0.2f * d,
      y + 0.5f * d, true);
  shade.addColour(0.5, juce::Colours::transparentBlack);
  shade.addColour(0.7, juce::Colours::black.withAlpha(0.07f * outlineThickness));
  g.setGradientFill(shade);
  g.fillPath(p);

  g.setColour(outlineColour);
  g.strokePath(p, juce::PathStrokeType(0.6f));
}

// The slider takes ownership of the returned label.
juce::Label* KESTROVALookAndFeel::createSliderTextBox(juce::Slider& slider) {
  auto* box = new SliderLabelComp(slider);
  box->setJustificationType(juce::Justification::centred);
  box->setKeyboardType(juce::TextInputTarget::decimalKeyboard);

  const bool bar = isBarStyle(slider.getSliderStyle());
  const auto text = slider.findColour(juce::Slider::textBoxTextColourId);
  const auto background = slider.findColour(juce::Slider::textBoxBackgroundColourId);
  box->setColour(juce::Label::textColourId, text);
  box->setColour(juce::TextEditor::textColourId, text);
  // On a bar style the text box lies over the bar, so its background is clear to let the bar show.
  // While the text is edited, the background is partly opaque (0xb2) to keep the digits readable.
  box->setColour(juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : background);
  box->setColour(juce::Label::outlineColourId, juce::Colour(0x00333333));
  box->setColour(juce::TextEditor::backgroundColourId,
                 background.withAlpha(static_cast<juce::uint8>(bar ? 0xb2 : 0xff)));
  box->setColour(juce::TextEditor::outlineColourId, slider.findColour(juce::Slider::textBoxOutlineColourId));
  box->setColour(juce::TextEditor::highlightColourId,
                 slider.findColour(juce::Slider::textBoxHighlightColourId));
  // The font follows the box height less 6, held between 9 and 16: a height of 20 gives 14, and a
  // height of 12 would give 6 and is raised to 9.
  box->setFont(juce::Font(juce::jlimit(9.0f, 16.0f, static_cast<float>(slider.getTextBoxHeight() - 6))));
  return box;
}
