#pragma once

#include <juce_core/juce_core.h>

// Formats a plot value for the read-out: the value times the scale through
// a printf-style format with one double, for example "%7.0f [Hz]" with
// scale 1000 for kHz values shown in Hz.
class KV_StringFormater {
 public:
  KV_StringFormater(const juce::String& format, float scale);
  virtual ~KV_StringFormater() = default;

  // Empty for an infinite value or one that is not a number.
  virtual juce::String format(float value) const;

 private:
  juce::String formatText;
  float scale;
};
