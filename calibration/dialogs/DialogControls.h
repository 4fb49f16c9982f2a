#pragma once
// The settings the editing dialogs give their lists and captions.

#include <juce_gui_basics/juce_gui_basics.h>

namespace dialogcontrols {

// A list: text not editable, centred left, empty with nothing selected,
// "(no choices)" without items; added to the dialog and placed.
void addList(juce::Component& dialog, juce::ComboBox& list, juce::Rectangle<int> bounds);
// A caption: the editing dialogs' row label with this justification; added
// to the dialog and placed.
void addCaption(juce::Component& dialog, juce::Label& caption, juce::Justification justification,
                juce::Rectangle<int> bounds);

}  // namespace dialogcontrols
