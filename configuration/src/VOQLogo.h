#pragma once
// The logo at the right end of the tab bar.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Parses the logo the program carries (white paths in a 319.177 x 61.563
// view box).
std::unique_ptr<juce::Drawable> createVOQLogo();
