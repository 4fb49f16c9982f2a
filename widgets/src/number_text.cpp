#include "widgets/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

using Cursor = juce::String::CharPointerType;

bool isDigit(juce::juce_wchar c) { return c >= '0' && c <= '9'; }

void skipBlanks(Cursor& p) {
  while (juce::CharacterFunctions::isWhitespace(*p)) ++p;
}

std::string digitsAt(Cursor& p) {
  std::string digits;
  for (; isDigit(*p); ++p) digits += static_cast<char>(*p);
  return digits;
}

// Far beyond the exponent of any double, so that sums with it stay in range.
constexpr long exponentCap = 1000000;

long cappedExponent(const std::string& digits) {
  long exponent = 0;
  for (char d : digits) exponent = std::min(exponentCap, exponent * 10 + (d - '0'));
  return exponent;
}

// The power of ten of the first digit that is not 0 (123.4 gives 2, 0.05
// gives -2), for a mantissa that has one.
long leadingPower(const std::string& whole, const std::string& fraction) {
  const auto first = whole.find_first_not_of('0');
  if (first != std::string::npos) return static_cast<long>(whole.size() - first) - 1;
  return -static_cast<long>(fraction.find_first_not_of('0')) - 1;
}

}  // namespace

std::optional<double> readTypedNumber(const juce::String& text, const juce::String& unit) {
  auto number = text.trim();
  const auto unitText = unit.trim();
  if (unitText.isNotEmpty() && number.endsWithIgnoreCase(unitText))
    number = number.dropLastCharacters(unitText.length());

  Cursor p = number.getCharPointer();
  skipBlanks(p);
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') {
    ++p;
    skipBlanks(p);
  }
  const auto whole = digitsAt(p);
  const bool decimalComma = *p == ',';
  std::string fraction;
  if (*p == '.' || *p == ',') fraction = digitsAt(++p);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  // 1,000 may be a thousand or one.
  if (decimalComma && fraction.size() == 3 && whole.find_first_not_of('0') != std::string::npos)
    return std::nullopt;

  bool negativeExponent = false;
  std::string exponent = "0";
  if (*p == 'e' || *p == 'E') {
    ++p;
    negativeExponent = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    exponent = digitsAt(p);
    if (exponent.empty()) return std::nullopt;
  }
  skipBlanks(p);
  if (!p.isEmpty()) return std::nullopt;

  const std::string plain = (negative ? "-" : "") + (whole.empty() ? "0" : whole) + "." +
                            (fraction.empty() ? "0" : fraction) + (negativeExponent ? "e-" : "e") + exponent;
  double value = 0.0;
  const auto read = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: which of the two, from the power
    // of ten of the first digit that is not 0.
    const long power = leadingPower(whole, fraction) +
                       (negativeExponent ? -cappedExponent(exponent) : cappedExponent(exponent));
    value = power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (read.ec != std::errc() || read.ptr != plain.data() + plain.size()) {
    return std::nullopt;
  }
  return value + 0.0;  // -0 reads as 0
}

// Held to the range here already: a typed value beyond the end where the
// slider stands then changes nothing, and the slider reports no drag.
double typedSliderValue(juce::Slider& slider, const juce::String& text) {
  if (const auto number = readTypedNumber(text, slider.getTextValueSuffix()))
    return std::fmax(slider.getMinimum(), std::fmin(slider.getMaximum(), *number));
  return static_cast<double>(slider.getValueObject().getValue());
}

void NumberEntryLabel::textEditorReturnKeyPressed(juce::TextEditor& editor) {
  dropUntakenText(editor);
  juce::Label::textEditorReturnKeyPressed(editor);
}

void NumberEntryLabel::editorAboutToBeHidden(juce::TextEditor* editor) {
  if (editor != nullptr) dropUntakenText(*editor);
  juce::Label::editorAboutToBeHidden(editor);
}

// With its own text back in the editor the label sees no edit.
void NumberEntryLabel::dropUntakenText(juce::TextEditor& editor) {
  if (!takesTypedText(editor.getText())) editor.setText(getText(), false);
}
