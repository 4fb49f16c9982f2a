/*
 * Shows a text instead of the number at either end of a slider and reads it back. getTextFromValue
 * and getValueFromText mirror each other: the minimum shows as minValueText_, and typing that
 * text, in upper or lower case, gives the minimum. Other input is read by typedSliderValue.
 */
#include "widgets/slider_with_end_points.h"

#include "widgets/number_text.h"

SliderWithEndPoints::SliderWithEndPoints() : juce::Slider(LinearHorizontal, TextBoxRight) {}

SliderWithEndPoints::SliderWithEndPoints(const juce::String& componentName) : juce::Slider(componentName) {}

SliderWithEndPoints::~SliderWithEndPoints() = default;

void SliderWithEndPoints::setMinValueText(std::optional<juce::String> text) {
  minValueText_ = std::move(text);
  updateText();
}

void SliderWithEndPoints::setMaxValueText(std::optional<juce::String> text) {
  maxValueText_ = std::move(text);
  updateText();
}

juce::String SliderWithEndPoints::getTextFromValue(double value) {
  // Where both ends coincide, the minimum's text wins.
  if (minValueText_ && getMinimum() >= value) return *minValueText_;
  if (maxValueText_ && value >= getMaximum()) return *maxValueText_;
  return juce::Slider::getTextFromValue(value);
}

double SliderWithEndPoints::getValueFromText(const juce::String& text) {
  const auto typed = text.trim();
  if (minValueText_ && minValueText_->equalsIgnoreCase(typed)) return getMinimum();
  if (maxValueText_ && maxValueText_->equalsIgnoreCase(typed)) return getMaximum();
  return typedSliderValue(*this, typed);
}
