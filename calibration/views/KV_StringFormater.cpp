/*
 * Turns a plot value into read-out text, multiplying in double precision first: 1.5 with scale
 * 1000 is formatted as 1500.
 */
#include "KV_StringFormater.h"

#include <cmath>

KV_StringFormater::KV_StringFormater(const juce::String& format, float scale_)
    : formatText(format), scale(scale_) {}

juce::String KV_StringFormater::format(float value) const {
  if (!std::isfinite(value)) return {};
  return juce::String::formatted(formatText, static_cast<double>(value) * static_cast<double>(scale));
}
