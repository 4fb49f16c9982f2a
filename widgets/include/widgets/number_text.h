#pragma once
// Whether typed text holds a number. The number fields read what they can
// from the start of a text (a unit may follow), so text that does not start
// with a number would read as 0; they keep their value instead.

#include <juce_core/juce_core.h>

// Blanks and plus signs, an optional minus sign, then a digit, or a point
// and a digit.
bool startsWithNumber(const juce::String& text);
