#pragma once
// The one way the programs turn the bytes they read (name slots of records,
// box replies, messages of the readers) into a juce::String: up to the first
// zero and never past the bytes given, each byte that is not part of
// well-formed UTF-8 as '?', as the framework's own conversions do
// (juce/patches/).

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
