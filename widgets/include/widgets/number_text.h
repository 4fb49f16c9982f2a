#pragma once
// The one reader of typed numbers that every number field of both programs
// uses, and the label that number fields type into.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

// The number in a text typed into a field that shows `unit` after its
// numbers (" dB", " ms", "" for none), or nullopt when the text is anything
// else. Taken: blanks around the text; one sign, blanks may follow it;
// digits with at most one decimal point or decimal comma (1,5 is 1.5, 0,125
// is 0.125); an exponent read in full (1e3 is 1000, 1e999 is infinity, for
// the field to hold to its range); then, after blanks or none, the unit in
// any case ("5dB", "5 db"). Refused: hexadecimal, two signs, thousands
// separators (a comma before exactly three digits after a whole part other
// than 0 counts as one: 1,000 may be a thousand or one), nan and inf, a
// multiplier such as 12k, another unit, anything further.
std::optional<double> readTypedNumber(const juce::String& text, const juce::String& unit);

// The value a slider takes for text typed into its value box: the number
// read with the slider's suffix as its unit, held to the slider's range, or
// the slider's value for other text.
double typedSliderValue(juce::Slider& slider, const juce::String& text);

// A label whose typed text must be a number its subclass takes; other typed
// text is dropped as the edit ends, so the label keeps its text and no
// listener hears of an edit. juce::Label copies the editor's text into the
// label before it hides the editor when the user presses Return, clicks
// elsewhere or moves the focus away (all three reach
// textEditorReturnKeyPressed); hideEditor(false) calls editorAboutToBeHidden
// before it copies. The check runs in both.
class NumberEntryLabel : public juce::Label {
 public:
  using juce::Label::Label;

 protected:
  // Whether the label takes the typed text.
  virtual bool takesTypedText(const juce::String& typed) = 0;
  void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
  void editorAboutToBeHidden(juce::TextEditor* editor) override;

 private:
  void dropUntakenText(juce::TextEditor& editor);
};
