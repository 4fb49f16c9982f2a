/*
 * Gives the labels and combo boxes of the setup panels a common font, alignment and behaviour;
 * component names are set here as well.
 */
#pragma once
// What the two loudspeaker-setup panels share in their look.

#include <juce_gui_basics/juce_gui_basics.h>

namespace loudspeaker_setup {

inline void styleLabel(juce::Label& label, const juce::String& componentName, const juce::String& text) {
  label.setName(componentName);
  // Callers pass untranslated text, since the lookup happens here. The component name is not
  // translated.
  label.setText(TRANS(text), juce::dontSendNotification);
  label.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  label.setJustificationType(juce::Justification::centredRight);
  label.setEditable(false, false, false);
}

inline void styleComboBox(juce::ComboBox& box, const juce::String& componentName) {
  box.setName(componentName);
  // Users can pick an entry but not type one.
  box.setEditableText(false);
  box.setJustificationType(juce::Justification::centredLeft);
  box.setTextWhenNothingSelected({});
  box.setTextWhenNoChoicesAvailable("(no choices)");
}

}  // namespace loudspeaker_setup
