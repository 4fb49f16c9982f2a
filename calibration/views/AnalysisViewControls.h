#pragma once
// The controls of the analysis views as the views set them up: labels of
// 15 points, right-aligned, not editable; combo boxes with their text at the
// left, nothing shown when nothing is selected, "(no choices)" when empty.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>

namespace analysisview {

// Adds the control to the view under its component ID at its bounds.
void place(juce::Component& view, juce::Component& control, const juce::String& id,
           juce::Rectangle<int> bounds);
void setUpLabel(juce::Label& label, const juce::String& text);
void setUpComboBox(juce::ComboBox& box);

// The view's background.
constexpr juce::uint32 background = 0xff333333;
// A failing plot call of the calibration library: its line on the error
// stream after the program's name, then the end of the program with the
// library's code.
[[noreturn]] void endOnLibraryFailure(int code, const std::string& message);

}  // namespace analysisview
