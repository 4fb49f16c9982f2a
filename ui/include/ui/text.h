#pragma once
// The one way bytes become a juce::String. The framework's conversions
// without a length size their buffer from the characters they decode and
// then copy the raw bytes, so bytes that are not well-formed UTF-8 overrun
// it; here every conversion is bounded and checked first.

#include <juce_core/juce_core.h>

#include <cstddef>
#include <string_view>

namespace ui {

// The bytes up to the first zero, at most `bytes.size()` of them, as text;
// each byte that is not part of well-formed UTF-8 shows as '?'
// (base/utf8.h).
juce::String textFromBytes(std::string_view bytes);

// A fixed-size field (a name slot): its bytes up to the first zero.
template <size_t Size>
juce::String textFromField(const char (&field)[Size]) {
  return textFromBytes(std::string_view(field, Size));
}

}  // namespace ui
