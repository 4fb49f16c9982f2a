#include "widgets/label_value.h"

#include <cmath>
#include <cstdio>

namespace {

// Whole numbers round half to even; -0 shows as 0. Values beyond the 32-bit
// range still show all their digits.
juce::String wholeNumberText(double value) {
  char text[400];
  std::snprintf(text, sizeof text, "%.0f", std::nearbyint(value) + 0.0);
  return text;
}

}  // namespace

LabelValue::LabelValue(const juce::String& componentName, const juce::String& initialText)
    : NumberEntryLabel(componentName, initialText) {}

LabelValue::~LabelValue() = default;

void LabelValue::setRange(double minimum, double maximum, double step, double scale, int decimals) {
  if (minimum == minimum_ && maximum == maximum_ && step == step_ && scale == scale_) return;
  // Read the shown value in the old format, so a new scale changes only how
  // the same value is shown.
  const double value = getValue();
  minimum_ = minimum;
  maximum_ = maximum;
  step_ = step;
  scale_ = scale;
  decimals_ = decimals;
  setValue(value);
  updateText();
}

void LabelValue::setSuffix(const juce::String& text) {
  if (text == suffix_) return;
  suffix_ = text;
  updateText();
}

void LabelValue::setMinimumText(const juce::String& text) {
  if (text == minimumText_) return;
  minimumText_ = text;
  updateText();
}

void LabelValue::setMaximumText(const juce::String& text) {
  if (text == maximumText_) return;
  maximumText_ = text;
  updateText();
}

void LabelValue::setValue(double value) { show(snapAndClamp(value)); }

double LabelValue::getValue() const {
  auto text = getText().trimStart();
  if (text.endsWith(suffix_)) text = text.dropLastCharacters(suffix_.length());
  while (text.startsWithChar('+')) text = text.substring(1).trimStart();
  const auto number =
      text.initialSectionContainingOnly("0123456789.,-").upToFirstOccurrenceOf(",", false, false);
  return (number.getDoubleValue() + 0.0) / scale_;
}

void LabelValue::updateText() {
  // Unlike getValue this reads an exponent too (1e3); text that is no
  // number, "nan" included, reads as 0.
  double typed = getText().getDoubleValue();
  if (std::isnan(typed)) typed = 0.0;
  show(snapAndClamp(typed / scale_));
}

juce::String LabelValue::formatValue(double value) const {
  if (minimumText_.isNotEmpty() && minimum_ >= value) return minimumText_;
  if (maximumText_.isNotEmpty() && value >= maximum_) return maximumText_;
  const double shown = value * scale_;
  if (decimals_ < 1) return wholeNumberText(shown) + suffix_;
  return juce::String(shown, decimals_) + suffix_;
}

void LabelValue::textWasEdited() { updateText(); }

// Every comparison is false with a NaN, so a NaN bound is no bound and a NaN
// value passes through.
double LabelValue::snapAndClamp(double value) const {
  if (step_ > 0.0) value = std::floor((value - minimum_) / step_ + 0.5) * step_ + minimum_;
  if (minimum_ >= value) return minimum_;
  if (minimum_ >= maximum_) return minimum_;
  if (value >= maximum_) return maximum_;
  return value;
}

void LabelValue::show(double value) {
  const auto text = formatValue(value);
  if (text != getText()) setText(text, juce::dontSendNotification);
}
