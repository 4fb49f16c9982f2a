#include "DialogControls.h"

namespace dialogcontrols {

void addList(juce::Component& dialog, juce::ComboBox& list, juce::Rectangle<int> bounds) {
  list.setEditableText(false);
  list.setJustificationType(juce::Justification::centredLeft);
  list.setTextWhenNothingSelected({});
  list.setTextWhenNoChoicesAvailable("(no choices)");
  dialog.addAndMakeVisible(list);
  list.setBounds(bounds);
}

void addCaption(juce::Component& dialog, juce::Label& caption, juce::Justification justification,
                juce::Rectangle<int> bounds) {
  caption.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  caption.setJustificationType(justification);
  caption.setEditable(false, false, false);
  caption.setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
  caption.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
  dialog.addAndMakeVisible(caption);
  caption.setBounds(bounds);
}

}  // namespace dialogcontrols
