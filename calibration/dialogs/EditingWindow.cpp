/*
 * Supplies the modal frame, the widget settings and the name storage that the editing dialogs have
 * in common, and keeps no state of its own.
 */
#include "EditingWindow.h"

#include <cstring>

#include "ui/services.h"

namespace editing {

namespace {

// Names keep a byte of the slot spare: at most 23 bytes and the zero.
constexpr int storedNameBytes = PROJECT_NAME_SIZE - 1;

}  // namespace

int runWindow(const juce::String& title, juce::Component& content) {
  ui::Alert window;
  window.icon = ui::Icon::info;
  window.title = title;
  window.buttons = {{"OK", okResult, {}}, {"Cancel", 0, {juce::KeyPress(juce::KeyPress::escapeKey)}}};
  // Passed by address, so the caller's component has to stay alive until ask returns.
  window.content = &content;
  return ui::ask(window);
}

void setUpNameEditor(juce::TextEditor& editor, const juce::String& tooltip) {
  editor.setTooltip(tooltip);
  editor.setMultiLine(false);
  editor.setReturnKeyStartsNewLine(false);
  editor.setReadOnly(false);
  editor.setScrollbarsShown(false);
  editor.setCaretVisible(true);
  editor.setPopupMenuEnabled(true);
}

void setUpRowLabel(juce::Label& label) {
  label.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  label.setJustificationType(juce::Justification::centredLeft);
  label.setEditable(false, false, false);
  label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
  label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}

void storeName(char (&slot)[PROJECT_NAME_SIZE], const juce::String& text) {
  // Clearing the whole slot first leaves no remains of a longer old name behind the new one.
  std::memset(slot, 0, sizeof slot);
  // The byte limit includes the terminating zero: 24 allows 23 bytes of text. A two-byte character
  // that would need bytes 23 and 24 is left out whole.
  text.copyToUTF8(slot, storedNameBytes);
}

}  // namespace editing
