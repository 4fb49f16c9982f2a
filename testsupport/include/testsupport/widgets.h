#pragma once
// Working widgets in GUI tests: synthetic mouse events, typing into a label
// (testsupport/src/widgets.cpp), painting into an image and comparing
// colours.

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace widgettest {

// A left-button event at pos on the component, pressed at downPos.
inline juce::MouseEvent mouseAt(
    juce::Component& component, juce::Point<float> pos, juce::Point<float> downPos,
    juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier)) {
  const auto now = juce::Time::getCurrentTime();
  return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), pos, mods, 1.0f, 0.0f, 0.0f,
                          0.0f, 0.0f, &component, &component, now, downPos, now, 1, pos != downPos);
}

// Presses at from, drags to to and releases there.
inline void drag(juce::Component& component, juce::Point<float> from, juce::Point<float> to) {
  component.mouseDown(mouseAt(component, from, from));
  component.mouseDrag(mouseAt(component, to, from));
  component.mouseUp(mouseAt(component, to, from));
}

// How a user ends the edit of a label's text.
enum class EditEnd {
  returnKey,        // presses Return
  clickElsewhere,   // clicks beside the field, in the same window
  windowFocusLost,  // turns to another window
};

// Opens the label's editor and types the text with key events through its
// window, as a user does: the old text selected and deleted, then one key
// per character; then ends the edit. A label on no window is shown for the
// while in a test window of its own, with a free margin around it where a
// click elsewhere lands; clickElsewhere needs such a label.
void typeInto(juce::Label& label, const juce::String& text, EditEnd end = EditEnd::returnKey);

// The component and its children painted over an opaque background.
inline juce::Image paintToImage(juce::Component& component, juce::Colour background = juce::Colours::black) {
  juce::Image image(juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
  juce::Graphics g(image);
  g.fillAll(background);
  component.paintEntireComponent(g, false);
  return image;
}

// Draws with a function over an opaque background.
template <typename Draw>
juce::Image drawToImage(int width, int height, Draw&& draw, juce::Colour background = juce::Colours::black) {
  juce::Image image(juce::Image::ARGB, width, height, true);
  juce::Graphics g(image);
  g.fillAll(background);
  draw(g);
  return image;
}

// Source over destination, both as ARGB, computed in doubles.
inline juce::Colour over(juce::Colour destination, juce::Colour source) {
  const double a = source.getFloatAlpha();
  auto mix = [a](juce::uint8 d, juce::uint8 s) {
    return static_cast<juce::uint8>(std::lround(s * a + d * (1.0 - a)));
  };
  return juce::Colour(mix(destination.getRed(), source.getRed()),
                      mix(destination.getGreen(), source.getGreen()),
                      mix(destination.getBlue(), source.getBlue()), juce::uint8(255));
}

inline ::testing::AssertionResult colourNear(juce::Colour actual, juce::Colour expected, int tolerance = 3) {
  const int diff = std::max(
      {std::abs(actual.getRed() - expected.getRed()), std::abs(actual.getGreen() - expected.getGreen()),
       std::abs(actual.getBlue() - expected.getBlue()), std::abs(actual.getAlpha() - expected.getAlpha())});
  if (diff <= tolerance) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "colour " << actual.toDisplayString(true) << " is not near " << expected.toDisplayString(true);
}

inline ::testing::AssertionResult pixelNear(const juce::Image& image, int x, int y, juce::Colour expected,
                                            int tolerance = 3) {
  auto result = colourNear(image.getPixelAt(x, y), expected, tolerance);
  if (!result) result << " at (" << x << ", " << y << ")";
  return result;
}

// Pumps the message loop briefly so asynchronous notifications arrive.
inline void pump(int milliseconds = 20) {
  juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}

}  // namespace widgettest
