#pragma once
// Whether typed text holds a number, and the label that number fields type
// into. The number fields read what they can from the start of a text (a
// unit may follow), so text that does not start with a number would read as
// 0; they keep their value instead.

#include <juce_gui_basics/juce_gui_basics.h>

// Blanks and plus signs, an optional minus sign, then a digit, or a point
// and a digit.
bool startsWithNumber(const juce::String& text);

// A label whose typed text must start with a number (or be another text the
// subclass takes); other typed text is dropped as the edit ends, so the
// label keeps its text and no listener hears of an edit. juce::Label copies
// the editor's text into the label before it hides the editor when the user
// presses Return, clicks elsewhere or moves the focus away (all three reach
// textEditorReturnKeyPressed); hideEditor(false) calls editorAboutToBeHidden
// before it copies. The check runs in both.
class NumberEntryLabel : public juce::Label {
 public:
  using juce::Label::Label;

 protected:
  // Whether the label takes the typed text: by default when it starts with
  // a number.
  virtual bool takesTypedText(const juce::String& typed);
  void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
  void editorAboutToBeHidden(juce::TextEditor* editor) override;

 private:
  void dropUntakenText(juce::TextEditor& editor);
};
