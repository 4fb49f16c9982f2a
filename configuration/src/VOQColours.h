#pragma once
// The dark background behind every tab, strip, column and table row of
// VOQ Configuration.

#include <juce_graphics/juce_graphics.h>

constexpr juce::uint32 voqBackgroundColour = 0xff222222;
