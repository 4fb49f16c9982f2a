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

// The value shown in the old format is shown in the new one. A text that
// shows none, such as the owner's first text with its unit before the
// suffix is set, is read in the new format.
template <typename Change>
void LabelValue::changeFormat(Change change) {
  const auto value = shownValue();
  change();
  if (value)
    setValue(*value);
  else
    updateText();
}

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

void LabelValue::setRange(double minimum, double maximum, double step, double scale, int decimals) {
  if (minimum == minimum_ && maximum == maximum_ && step == step_ && scale == scale_) return;
  changeFormat([&] {
    minimum_ = minimum;
    maximum_ = maximum;
    step_ = step;
    scale_ = scale;
    decimals_ = decimals;
  });
}

void LabelValue::setSuffix(const juce::String& text) {
  if (text == suffix_) return;
  changeFormat([&] { suffix_ = text; });
}

void LabelValue::setMinimumText(const juce::String& text) {
  if (text == minimumText_) return;
  changeFormat([&] { minimumText_ = text; });
}

void LabelValue::setMaximumText(const juce::String& text) {
  if (text == maximumText_) return;
  changeFormat([&] { maximumText_ = text; });
}

void LabelValue::setValue(double value) { show(snapAndClamp(value)); }

double LabelValue::getValue() const { return shownValue().value_or(0.0); }

void LabelValue::updateText() { show(snapAndClamp(getValue())); }

juce::String LabelValue::formatValue(double value) const {
  if (minimumText_.isNotEmpty() && minimum_ >= value) return minimumText_;
  if (maximumText_.isNotEmpty() && value >= maximum_) return maximumText_;
  const double shown = value * scale_;
  if (decimals_ < 1) return wholeNumberText(shown) + suffix_;
  return juce::String(shown, decimals_) + suffix_;
}

bool LabelValue::takesTypedText(const juce::String& typed) {
  const auto number = readTypedNumber(typed, suffix_);
  return number && std::isfinite(snapAndClamp(*number / scale_));
}

void LabelValue::textWasEdited() { updateText(); }

std::optional<double> LabelValue::shownValue() const {
  const auto text = getText();
  if (minimumText_.isNotEmpty() && text == minimumText_) return minimum_;
  if (maximumText_.isNotEmpty() && text == maximumText_) return maximum_;
  if (const auto number = readTypedNumber(text, suffix_)) return *number / scale_;
  return std::nullopt;
}
