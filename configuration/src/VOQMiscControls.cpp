/*
 * Derives from a version record which controls a model gets, and brings labels, boxes, sliders,
 * buttons and editors into a common starting state. The control helpers configure first and attach
 * the listener as their last step. They keep no state; the controls and listeners belong to the
 * caller.
 */
#include "VOQMiscControls.h"

#include "VOQSliderStyle.h"

namespace voq_misc {

namespace {
constexpr int hardwareRevisionMK3 = 2;
}  // namespace

Form Form::of(const voq_version& version) {
  // Example: a VOQ04A with hardware revision 1 gets compact and revisionMK3 false, two rooms, a
  // sub gain and a channel map.
  Form form;
  const int model = version.model_code;
  form.compact = model == VOQ_MODEL_ZUMATIC;
  form.revisionMK3 = version.hardware_revision >= hardwareRevisionMK3;
  // Models other than these two, unknown codes included, show four rooms.
  form.roomsShown = model == VOQ_MODEL_VOQ02A ? 0 : model == VOQ_MODEL_VOQ04A ? 2 : 4;
  form.subGain = model != VOQ_MODEL_VOQ02A;
  form.channelMap = model != VOQ_MODEL_VOQ02A;
  return form;
}

void setUpLabel(juce::Label& label, const juce::String& text, bool rightAligned, bool bold) {
  label.setText(text, juce::dontSendNotification);
  label.setFont(juce::Font(15.0f, bold ? juce::Font::bold : juce::Font::plain)
                    .withTypefaceStyle(bold ? "Bold" : "Regular"));
  label.setJustificationType(rightAligned ? juce::Justification::centredRight
                                          : juce::Justification::centredLeft);
  label.setEditable(false, false, false);
}

void setUpCombo(juce::ComboBox& box, juce::ComboBox::Listener* listener) {
  box.setEditableText(false);
  box.setJustificationType(juce::Justification::centredLeft);
  box.setTextWhenNothingSelected({});
  box.setTextWhenNoChoicesAvailable(TRANS("(no choices)"));
  box.addListener(listener);
}

void setUpSlider(juce::Slider& slider, double minimum, double maximum, double step,
                 const juce::String& suffix, juce::Slider::Listener* listener, bool textBox) {
  voq_slider_style::setUp(slider, minimum, maximum, step, suffix);
  // Runs after the shared style so that removing the text box has the last word.
  if (!textBox) slider.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
  slider.addListener(listener);
}

void setUpToggle(juce::ToggleButton& button, const juce::String& text, juce::Button::Listener* listener) {
  button.setButtonText(text);
  // The button flips its state before it calls the listener, so switchValue read in the callback
  // gives the new state.
  button.setClickingTogglesState(true);
  button.addListener(listener);
}

void setUpEditor(juce::TextEditor& editor, juce::TextEditor::InputFilter* filter,
                 juce::TextEditor::Listener* listener) {
  editor.setMultiLine(false);
  editor.setReturnKeyStartsNewLine(false);
  editor.setReadOnly(false);
  editor.setCaretVisible(true);
  editor.setPopupMenuEnabled(true);
  // False suppresses the change message for clearing the text.
  editor.setText({}, false);
  editor.setInputFilter(filter, true);
  if (listener) editor.addListener(listener);
}

void addAll(juce::Component& group, std::initializer_list<juce::Component*> children) {
  // The group gets plain pointers and doesn't own the children; later ones in the list lie on top.
  for (auto* child : children) group.addAndMakeVisible(child);
}

}  // namespace voq_misc
