/*
 * Configures the widgets that the analysis views have in common and fills their selection boxes
 * from the project. A view places and sets up its controls once, then calls showWindow and the
 * fill functions whenever the project data may have changed. The fill functions encode the channel
 * in the item ID, so a view reads its choice back from the ID and not from the row.
 */
#include "AnalysisViewControls.h"

#include <cstdio>
#include <cstdlib>

#include "MeasurementSupport.h"
#include "ui/text.h"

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

void setUpSlider(juce::Slider& slider, double minimum, double maximum, double step,
                 const juce::String& suffix) {
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false, 55, 20);
  slider.setRange(minimum, maximum, step);
  slider.setTextValueSuffix(suffix);
}

void setUpWindowSlider(juce::Slider::Listener& listener, DoubleSlider& window, double limit_ms) {
  window.setRange(-20.0, limit_ms);
  window.setMinLabelRange(-20.0, 300.0, 0.1);
  window.setMaxLabelRange(-19.0, limit_ms, 0.1, 1.0);
  window.minLabel->setSuffix(" ms");
  window.maxLabel->setSuffix(" ms");
  window.slider->setSkewFactor(0.4, false);
  // The callbacks come from the inner slider, so a handler has to compare with window.slider.
  window.slider->addListener(&listener);
  window.setThumbGap(1.0);
}

void showWindow(DoubleSlider& window, double limit_ms, float start_ms, float stop_ms) {
  // The new limits go in before the values, because the slider clips values to its current range:
  // a stop of 400 ms would be cut while the limit was still 300.
  window.setRange(-20.0, limit_ms);
  window.setMaxLabelRange(-19.0, limit_ms, 0.1, 1.0);
  window.minLabel->setValue(start_ms);
  window.maxLabel->setValue(stop_ms);
  window.slider->setMinAndMaxValues(start_ms, stop_ms, juce::dontSendNotification);
}

void fillPositions(juce::ComboBox& box, const ProjectState& project, bool includedOnly, bool withMean) {
  box.clear(juce::dontSendNotification);
  const MeasurementSettings& m = project.measurement;
  // The count is project data, so it is clamped before it bounds the index into names_mic.
  const int positions = juce::jlimit(0, static_cast<int>(PROJECT_MAX_MICS), static_cast<int>(m.nchan_mic));
  for (int i = 0; i < positions; ++i)
    if (!includedOnly || ((project.main.mic_include >> i) & 1u) != 0)
      box.addItem(ui::textFromField(m.names_mic[i]), i + 1);
  // Leaving positions out does not shift the IDs: with 4 positions and mic_include binary 0101,
  // the items are 1 and 3, and "Mean" is 5. Clearing also dropped the selection, so the caller has
  // to select again.
  if (withMean) box.addItem("Mean", positions + 1);
}

void fillLoudspeakers(juce::ComboBox& box, const ProjectState& project, bool includedOnly) {
  box.clear(juce::dontSendNotification);
  const MeasurementSettings& m = project.measurement;
  const int speakers = juce::jlimit(0, static_cast<int>(PROJECT_MAX_SPEAKERS), static_cast<int>(m.nchan_spk));
  for (int i = 0; i < speakers; ++i)
    if (!includedOnly || ((project.main.spk_include >> i) & 1u) != 0)
      box.addItem(ui::textFromField(m.names_spk[i]), i + 1);
}

void endOnLibraryFailure(int code, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", controllersupport::programName().toRawUTF8(), message.c_str());
  // Does not return, so objects on the callers' stacks are not destroyed.
  std::exit(code);
}

}  // namespace analysisview
