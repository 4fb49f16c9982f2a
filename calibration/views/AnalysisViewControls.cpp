#include "AnalysisViewControls.h"

#include <cstdio>
#include <cstdlib>

#include "MeasurementSupport.h"

namespace analysisview {

void place(juce::Component& view, juce::Component& control, const juce::String& id,
           juce::Rectangle<int> bounds) {
  control.setName(id);
  control.setComponentID(id);
  control.setBounds(bounds);
  view.addAndMakeVisible(control);
}

void setUpLabel(juce::Label& label, const juce::String& text) {
  label.setText(text, juce::dontSendNotification);
  label.setFont(juce::Font(15.0f, juce::Font::plain).withTypefaceStyle("Regular"));
  label.setJustificationType(juce::Justification::centredRight);
  label.setEditable(false, false, false);
  label.setColour(juce::TextEditor::textColourId, juce::Colours::black);
  label.setColour(juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
}

void setUpComboBox(juce::ComboBox& box) {
  box.setEditableText(false);
  box.setJustificationType(juce::Justification::centredLeft);
  box.setTextWhenNothingSelected({});
  box.setTextWhenNoChoicesAvailable("(no choices)");
}

void endOnLibraryFailure(int code, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", measurement::programName().toRawUTF8(), message.c_str());
  std::exit(code);
}

}  // namespace analysisview
