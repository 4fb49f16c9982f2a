#pragma once
// The controls of a fixed processing panel, built from a table: one row per
// control (its number, kind, name, text, bounds, range, step, suffix, font
// and justification, and the few settings some rows add). The rows are
// created in the order of their numbers, each added to the panel and made
// visible, configured, given the panel as listener and placed; control n is
// the panel's child n - 1. The destructor deletes them in the same order.
//
// Captions, titles, tooltips and combo items pass through the translation
// lookup; names, suffixes and end-point texts are used as they stand.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace panels {

enum class Kind {
  group,
  label,
  valueLabel,
  slider,
  sliderWithEndPoints,
  toggle,
  textButton,
  comboBox,
  selector,
  custom
};

// One control of a panel's table. The factories below fill what a kind
// needs; the modifiers change one setting of a row.
struct Control {
  int number = 0;  // from 1, the creation order
  Kind kind = Kind::label;
  juce::String name;  // empty: the panel's name for the kind
  juce::String text;  // caption, title or button text
  juce::Rectangle<int> bounds;
  double minimum = 0.0, maximum = 0.0, step = 0.0;
  juce::String suffix;
  float fontHeight = 0.0f;  // 0: the panel's label height
  juce::Justification justification = juce::Justification::centredRight;
  int textBoxWidth = 0;  // 0: the panel's width
  int focusOrder = 0;    // 0: none set
  juce::String tooltip;
  std::optional<juce::String> minimumText, maximumText;  // end-point texts
  juce::StringArray items;                               // combo items, ids from 1
  bool separatorAfterItems = false;
  std::function<std::unique_ptr<juce::Component>()> make;  // a custom row's component

  Control named(const juce::String& componentName) const { return with(&Control::name, componentName); }
  Control font(float height) const { return with(&Control::fontHeight, height); }
  Control textBox(int width) const { return with(&Control::textBoxWidth, width); }
  Control focus(int order) const { return with(&Control::focusOrder, order); }
  Control withTooltip(const juce::String& tip) const { return with(&Control::tooltip, tip); }
  Control withSeparator() const { return with(&Control::separatorAfterItems, true); }

 private:
  template <typename T>
  Control with(T Control::*field, T value) const {
    auto row = *this;
    row.*field = std::move(value);
    return row;
  }
};

Control group(int number, const juce::String& title, juce::Rectangle<int> bounds);
Control label(int number, const juce::String& text, juce::Rectangle<int> bounds,
              juce::Justification justification = juce::Justification::centredRight);
// The justification of a label row whose text starts at its left edge.
constexpr auto kLeft = juce::Justification::centredLeft;
// An editable number field (LabelValue), centred; its owner sets the format.
Control valueLabel(int number, const juce::String& text, juce::Rectangle<int> bounds);
Control slider(int number, juce::Rectangle<int> bounds, double minimum, double maximum, double step,
               const juce::String& suffix = {});
Control sliderWithEndPoints(int number, juce::Rectangle<int> bounds, double minimum, double maximum,
                            double step, const juce::String& suffix, std::optional<juce::String> minimumText,
                            std::optional<juce::String> maximumText = std::nullopt);
Control toggle(int number, const juce::String& text, juce::Rectangle<int> bounds);
Control textButton(int number, const juce::String& text, juce::Rectangle<int> bounds);
Control comboBox(int number, juce::Rectangle<int> bounds, const juce::StringArray& items = {});
// A MultiselectComboBox without items; its owner registers as its listener.
Control selector(int number, juce::Rectangle<int> bounds);
// A component the owner makes itself (and attaches to its listeners); the
// table adds, places and owns it.
Control custom(int number, std::function<std::unique_ptr<juce::Component>()> make,
               juce::Rectangle<int> bounds = {});

// What differs between the panels for rows that do not say.
struct Style {
  juce::String sliderName, labelName, toggleName, comboBoxName;
  float labelFontHeight = 13.0f;
  int textBoxWidth = 60;
};

// The panel's listener for each kind that has one (null: not registered).
struct Listeners {
  juce::Slider::Listener* slider = nullptr;
  juce::Button::Listener* button = nullptr;
  juce::ComboBox::Listener* comboBox = nullptr;
  juce::Label::Listener* valueLabel = nullptr;
};

class PanelControls {
 public:
  // The rows must be numbered 1 to rows.size(), in any order.
  PanelControls(juce::Component& panel, std::vector<Control> rows, const Style& style,
                const Listeners& listeners);
  ~PanelControls();
  PanelControls(const PanelControls&) = delete;
  PanelControls& operator=(const PanelControls&) = delete;

  template <typename T>
  T& at(int number) const {
    return dynamic_cast<T&>(*children_.at(static_cast<size_t>(number - 1)));
  }
  int size() const { return static_cast<int>(children_.size()); }

 private:
  std::vector<std::unique_ptr<juce::Component>> children_;
};

}  // namespace panels
