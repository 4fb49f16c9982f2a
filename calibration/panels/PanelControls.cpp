/*
 * Turns a table of Control rows into live JUCE components. The factory functions only fill in a
 * description; nothing is created until the PanelControls constructor sorts the rows by number and
 * passes each one to create, which builds the component, adds it to the panel, sets it up and
 * places it. PanelControls owns the components, while the panel and the listeners are only
 * referred to.
 */
#include "PanelControls.h"

#include <algorithm>

#include "widgets/label_value.h"
#include "widgets/multiselect_combo_box.h"
#include "widgets/slider_with_end_points.h"

namespace panels {

namespace {

Control row(int number, Kind kind, juce::Rectangle<int> bounds) {
  Control c;
  c.number = number;
  c.kind = kind;
  c.bounds = bounds;
  return c;
}

// Serves plain labels and value labels. The two text editor colours show only while a label is
// edited, when its editor takes them over. A row's font height of 0 means the style's height.
void setUpLabel(juce::Label& label, const Control& c, const Style& style) {
  if (c.tooltip.isNotEmpty()) label.setTooltip(TRANS(c.tooltip));
  const float height = c.fontHeight > 0.0f ? c.fontHeight : style.labelFontHeight;
  label.setFont(juce::Font(height, juce::Font::plain).withTypefaceStyle("Regular"));
  label.setJustificationType(c.justification);
  label.setColour(juce::TextEditor::textColourId, juce::Colour(0xff000000));
  label.setColour(juce::TextEditor::backgroundColourId, juce::Colour(0x00000000));
}

// The range is set before the listener is attached, so fitting the initial value into it cannot
// reach the listener. The step also fixes the decimals shown: 0.1 gives one, 1 gives none.
void setUpSlider(juce::Slider& slider, const Control& c, const Style& style, const Listeners& listeners) {
  slider.setRange(c.minimum, c.maximum, c.step);
  slider.setSliderStyle(juce::Slider::LinearHorizontal);
  slider.setTextBoxStyle(juce::Slider::TextBoxRight, false,
                         c.textBoxWidth > 0 ? c.textBoxWidth : style.textBoxWidth, 20);
  if (listeners.slider != nullptr) slider.addListener(listeners.slider);
  if (c.suffix.isNotEmpty()) slider.setTextValueSuffix(c.suffix);
}

// Each case must leave a component in made, which is used without a check after the switch. Value
// labels and selectors take the row's name even when it is empty; the other built-in kinds fall
// back to a default.
std::unique_ptr<juce::Component> create(juce::Component& panel, const Control& c, const Style& style,
                                        const Listeners& listeners) {
  const auto nameOr = [&c](const juce::String& fallback) { return c.name.isNotEmpty() ? c.name : fallback; };
  std::unique_ptr<juce::Component> made;
  switch (c.kind) {
    case Kind::group: {
      made = std::make_unique<juce::GroupComponent>(nameOr("group"));
      panel.addAndMakeVisible(*made);
      static_cast<juce::GroupComponent&>(*made).setText(TRANS(c.text));
      break;
    }
    case Kind::label: {
      auto label = std::make_unique<juce::Label>(nameOr(style.labelName), TRANS(c.text));
      panel.addAndMakeVisible(*label);
      setUpLabel(*label, c, style);
      label->setEditable(false, false, false);
      made = std::move(label);
      break;
    }
    case Kind::valueLabel: {
      // Unlike a plain label's, this text is not translated.
      auto value = std::make_unique<LabelValue>(c.name, c.text);
      panel.addAndMakeVisible(*value);
      value->setExplicitFocusOrder(1);
      setUpLabel(*value, c, style);
      // A single or double click opens the editor; the final false keeps the typed text when focus
      // is lost.
      value->setEditable(true, true, false);
      if (listeners.valueLabel != nullptr) value->addListener(listeners.valueLabel);
      made = std::move(value);
      break;
    }
    case Kind::slider:
    case Kind::sliderWithEndPoints: {
      std::unique_ptr<juce::Slider> slider;
      if (c.kind == Kind::slider) {
        slider = std::make_unique<juce::Slider>(nameOr(style.sliderName));
      } else {
        slider = std::make_unique<SliderWithEndPoints>(nameOr(style.sliderName));
      }
      panel.addAndMakeVisible(*slider);
      setUpSlider(*slider, c, style, listeners);
      // Null for a plain slider. An absent end text leaves the widget's own, while an empty string
      // counts as present and is set.
      if (auto* ends = dynamic_cast<SliderWithEndPoints*>(slider.get())) {
        if (c.minimumText) ends->setMinValueText(c.minimumText);
        if (c.maximumText) ends->setMaxValueText(c.maximumText);
      }
      made = std::move(slider);
      break;
    }
    case Kind::toggle: {
      auto button = std::make_unique<juce::ToggleButton>(nameOr(style.toggleName));
      panel.addAndMakeVisible(*button);
      button->setButtonText(TRANS(c.text));
      if (listeners.button != nullptr) button->addListener(listeners.button);
      made = std::move(button);
      break;
    }
    case Kind::textButton: {
      auto button = std::make_unique<juce::TextButton>(nameOr("text button"));
      panel.addAndMakeVisible(*button);
      button->setButtonText(TRANS(c.text));
      if (listeners.button != nullptr) button->addListener(listeners.button);
      made = std::move(button);
      break;
    }
    case Kind::comboBox: {
      auto combo = std::make_unique<juce::ComboBox>(nameOr(style.comboBoxName));
      panel.addAndMakeVisible(*combo);
      combo->setEditableText(false);
      combo->setJustificationType(juce::Justification::centredLeft);
      combo->setTextWhenNothingSelected({});
      combo->setTextWhenNoChoicesAvailable(TRANS("(no choices)"));
      // Ids count from 1 because JUCE keeps 0 for no selection: the third item gets id 3.
      // Translation changes the text shown but not the id.
      for (int i = 0; i < c.items.size(); ++i) combo->addItem(TRANS(c.items[i]), i + 1);
      if (c.separatorAfterItems) combo->addSeparator();
      if (listeners.comboBox != nullptr) combo->addListener(listeners.comboBox);
      made = std::move(combo);
      break;
    }
    case Kind::selector: {
      auto box = std::make_unique<MultiselectComboBox>();
      box->setName(c.name);
      panel.addAndMakeVisible(*box);
      box->setExplicitFocusOrder(1);
      made = std::move(box);
      break;
    }
    case Kind::custom: {
      // The factory must return a component, as the result is dereferenced at once. No listener is
      // attached here, so the factory has to attach what it needs.
      made = c.make();
      panel.addAndMakeVisible(*made);
      break;
    }
  }
  // Comes after the switch so that a row's own order replaces the 1 given to value labels and
  // selectors; 0 leaves the order alone.
  if (c.focusOrder > 0) made->setExplicitFocusOrder(c.focusOrder);
  made->setBounds(c.bounds);
  return made;
}

}  // namespace

Control group(int number, const juce::String& title, juce::Rectangle<int> bounds) {
  auto c = row(number, Kind::group, bounds);
  c.text = title;
  return c;
}

Control label(int number, const juce::String& text, juce::Rectangle<int> bounds,
              juce::Justification justification) {
  auto c = row(number, Kind::label, bounds);
  c.text = text;
  c.justification = justification;
  return c;
}

Control valueLabel(int number, const juce::String& text, juce::Rectangle<int> bounds) {
  auto c = row(number, Kind::valueLabel, bounds);
  c.text = text;
  c.justification = juce::Justification::centred;
  return c;
}

Control slider(int number, juce::Rectangle<int> bounds, double minimum, double maximum, double step,
               const juce::String& suffix) {
  auto c = row(number, Kind::slider, bounds);
  c.minimum = minimum;
  c.maximum = maximum;
  c.step = step;
  c.suffix = suffix;
  return c;
}

Control sliderWithEndPoints(int number, juce::Rectangle<int> bounds, double minimum, double maximum,
                            double step, const juce::String& suffix, std::optional<juce::String> minimumText,
                            std::optional<juce::String> maximumText) {
  // Starting from a plain slider row keeps range, step and suffix handling the same for both
  // kinds.
  auto c = slider(number, bounds, minimum, maximum, step, suffix);
  c.kind = Kind::sliderWithEndPoints;
  c.minimumText = std::move(minimumText);
  c.maximumText = std::move(maximumText);
  return c;
}

Control toggle(int number, const juce::String& text, juce::Rectangle<int> bounds) {
  auto c = row(number, Kind::toggle, bounds);
  c.text = text;
  return c;
}

Control textButton(int number, const juce::String& text, juce::Rectangle<int> bounds) {
  auto c = row(number, Kind::textButton, bounds);
  c.text = text;
  return c;
}

Control comboBox(int number, juce::Rectangle<int> bounds, const juce::StringArray& items) {
  auto c = row(number, Kind::comboBox, bounds);
  c.items = items;
  return c;
}

Control selector(int number, juce::Rectangle<int> bounds) { return row(number, Kind::selector, bounds); }

// The row holds a factory instead of a component, so it can still be copied into a table; create
// calls the factory when the panel is built.
Control custom(int number, std::function<std::unique_ptr<juce::Component>()> make,
               juce::Rectangle<int> bounds) {
  auto c = row(number, Kind::custom, bounds);
  c.make = std::move(make);
  return c;
}

PanelControls::PanelControls(juce::Component& panel, std::vector<Control> rows, const Style& style,
                             const Listeners& listeners) {
  // Makes the number a position: control n ends up at children_[n - 1] however the table was
  // ordered. It also fixes depth, as each child is added in front of the earlier ones.
  std::stable_sort(rows.begin(), rows.end(),
                   [](const Control& a, const Control& b) { return a.number < b.number; });
  children_.reserve(rows.size());
  for (const auto& c : rows) {
    // Trips in debug builds on a gap or a repeat: with 1, 2, 2 the third row meets a size of 2,
    // which calls for 3. Release builds drop the check, and the numbers after the slip no longer
    // match their positions.
    jassert(c.number == size() + 1);
    children_.push_back(create(panel, c, style, listeners));
  }
}

// Destroys the children in number order, which the vector's own destructor does not promise. Each
// component removes itself from its parent as it goes.
PanelControls::~PanelControls() {
  for (auto& child : children_) child.reset();
}

}  // namespace panels
