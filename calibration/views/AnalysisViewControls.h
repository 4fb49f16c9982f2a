#pragma once
// The controls of the analysis views as the views set them up: labels of
// 15 points, right-aligned, not editable; combo boxes with their text at the
// left, nothing shown when nothing is selected, "(no choices)" when empty.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

#include "project_state.h"
#include "widgets/double_slider.h"

namespace analysisview {

// Adds the control to the view under its component ID at its bounds.
void place(juce::Component& view, juce::Component& control, const juce::String& id,
           juce::Rectangle<int> bounds);
void setUpLabel(juce::Label& label, const juce::String& text);
void setUpComboBox(juce::ComboBox& box);
// A horizontal slider with its value box on the right (55 x 20, editable).
void setUpSlider(juce::Slider& slider, double minimum, double maximum, double step,
                 const juce::String& suffix);

// The range slider of a direct-sound window: -20 ms to limit_ms, the ends
// typed in 0.1 ms steps (the lower from -20 to 300, the upper from -19 to
// the limit), skewed, at least 1 ms apart.
void setUpWindowSlider(juce::Slider::Listener& listener, DoubleSlider& window, double limit_ms);
// Its range for a new limit and the window it shows, without notification.
void showWindow(DoubleSlider& window, double limit_ms, float start_ms, float stop_ms);

// Refills the box (without notification) with the measurement's positions,
// only those of mic_include when includedOnly, then "Mean" when withMean;
// item i + 1 is position i, "Mean" the position count + 1.
void fillPositions(juce::ComboBox& box, const ProjectState& project, bool includedOnly, bool withMean);
// The same for the loudspeakers (spk_include when includedOnly).
void fillLoudspeakers(juce::ComboBox& box, const ProjectState& project, bool includedOnly);

// The view's background.
constexpr juce::uint32 background = 0xff333333;
// A failing plot call of the calibration library: its line on the error
// stream after the program's name, then the end of the program with the
// library's code.
[[noreturn]] void endOnLibraryFailure(int code, const std::string& message);

}  // namespace analysisview
