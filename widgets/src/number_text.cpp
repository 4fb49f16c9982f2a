#include "widgets/number_text.h"

bool startsWithNumber(const juce::String& text) {
  auto rest = text.trimStart();
  while (rest.startsWithChar('+')) rest = rest.substring(1).trimStart();
  if (rest.startsWithChar('-')) rest = rest.substring(1);
  if (rest.startsWithChar('.')) rest = rest.substring(1);
  return juce::CharacterFunctions::isDigit(rest[0]);
}

bool NumberEntryLabel::takesTypedText(const juce::String& typed) { return startsWithNumber(typed); }

void NumberEntryLabel::textEditorReturnKeyPressed(juce::TextEditor& editor) {
  dropUntakenText(editor);
  juce::Label::textEditorReturnKeyPressed(editor);
}

void NumberEntryLabel::editorAboutToBeHidden(juce::TextEditor* editor) {
  if (editor != nullptr) dropUntakenText(*editor);
  juce::Label::editorAboutToBeHidden(editor);
}

// With its own text back in the editor the label sees no edit.
void NumberEntryLabel::dropUntakenText(juce::TextEditor& editor) {
  if (!takesTypedText(editor.getText())) editor.setText(getText(), false);
}
