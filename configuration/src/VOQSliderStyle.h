#pragma once
// How the tabs set up and load their sliders: linear horizontal with an
// editable 60 by 20 value box right of the track; loading a value from a
// record also makes it the double-click return value.

#include <juce_gui_basics/juce_gui_basics.h>

namespace voq_slider_style {

void setUp(juce::Slider& slider, double minimum, double maximum, double step, const juce::String& suffix);
// Dragging with Ctrl, Alt or the command key held moves it slowly.
void useVelocityMode(juce::Slider& slider);
// Shows the value without notifying and makes double-click return to it.
void load(juce::Slider& slider, double value);

}  // namespace voq_slider_style
