#pragma once
// The logo at the right end of the main tab row.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// Parses the wordmark the program carries: nine white paths in a
// 319.177 x 61.563 view box on a transparent background.
std::unique_ptr<juce::Drawable> createCALLogo();
