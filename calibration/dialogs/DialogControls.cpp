/*
 * Gives lists and captions one common look and makes them visible children of the dialog, which
 * does not take ownership of them.
 */
#include "DialogControls.h"

#include "EditingWindow.h"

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
  // Must come before setJustificationType: the shared row set-up chooses centred left itself and
  // would overwrite the caller's choice.
  editing::setUpRowLabel(caption);
  caption.setJustificationType(justification);
  dialog.addAndMakeVisible(caption);
  caption.setBounds(bounds);
}

}  // namespace dialogcontrols
