#pragma once
// What the editing dialogs share: their alert window with "OK" (result 1)
// and "Cancel" (result 0, also Escape), and the project's 25-byte name slots.

#include <juce_gui_basics/juce_gui_basics.h>

#include "project_state.h"

namespace editing {

constexpr int okResult = 1;

// Runs the content modally under the title; the pressed button's result.
int runWindow(const juce::String& title, juce::Component& content);

// A single-line name editor with its tooltip.
void setUpNameEditor(juce::TextEditor& editor, const juce::String& tooltip);
// A row label: 15-point "Regular", centred left, not editable, black text on
// a transparent background while edited.
void setUpRowLabel(juce::Label& label);

// The text as UTF-8 cut to at most 23 bytes at a character boundary, the
// rest of the slot zero.
void storeName(char (&slot)[PROJECT_NAME_SIZE], const juce::String& text);

}  // namespace editing
