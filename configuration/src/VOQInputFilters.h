#pragma once
// Input filters of the Misc tab's text editors. The framework runs them on
// typed and pasted text only, never on text the program sets.

#include <juce_gui_basics/juce_gui_basics.h>

// The Remote ID editor: digits only, and only while the text as it will be
// after the edit (the selection replaced by the new digits) stays a number
// below 256; a refused edit leaves the text as it was.
class RemoteIDInputFilter final : public juce::TextEditor::InputFilter {
 public:
  juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;
};

// The network-name and room-name editors: each insertion, whatever it
// replaces, is cut to the 14
// bytes of a name (whole characters) and made legal for the box (upper case;
// characters outside A-Z, 0-9, space and ! & * + - . / : ? | become spaces,
// one per byte).
class VOQTextInputFilter final : public juce::TextEditor::InputFilter {
 public:
  juce::String filterNewText(juce::TextEditor& editor, const juce::String& newInput) override;
};

// Copies text into a record's name field, zero-filled first: at most 14
// bytes of whole UTF-8 characters and a terminator, made legal by the box's
// name sanitiser.
void copySanitizedName(const juce::String& text, char* field, size_t fieldSize);
template <size_t N>
void copySanitizedName(const juce::String& text, char (&field)[N]) {
  copySanitizedName(text, field, N);
}
