#pragma once
// Finding the tabs' children and working them as a user does, and reading
// what reached the simulated box.

#include <string>
#include <vector>

#include "app_fixture.h"
#include "testsupport/widgets.h"

namespace tabtest {

// The nth direct child (in child order) whose component name or ID is
// `name`, as T; fails the test when there is none.
template <typename T>
T& child(juce::Component& parent, const juce::String& name, int nth = 0) {
  for (auto* c : parent.getChildren()) {
    if (c->getName() != name && c->getComponentID() != name) continue;
    if (nth-- > 0) continue;
    if (auto* typed = dynamic_cast<T*>(c)) return *typed;
  }
  ADD_FAILURE() << "no child \"" << name << "\"";
  throw std::runtime_error("missing child");
}

// The first direct child of type T.
template <typename T>
T* childOfType(juce::Component& parent) {
  for (auto* c : parent.getChildren())
    if (auto* typed = dynamic_cast<T*>(c)) return typed;
  return nullptr;
}

inline void pump() { widgettest::pump(30); }

// Drags the slider's thumb from its value to `to` in one move.
inline void dragTo(juce::Slider& slider, double to) {
  const float y = 0.5f * static_cast<float>(slider.getHeight());
  widgettest::drag(slider, {slider.getPositionOfValue(slider.getValue()), y},
                   {slider.getPositionOfValue(to), y});
}

// Presses on the thumb and moves through the values one event each.
inline void dragThrough(juce::Slider& slider, const std::vector<double>& values) {
  const float y = 0.5f * static_cast<float>(slider.getHeight());
  const juce::Point<float> from{slider.getPositionOfValue(slider.getValue()), y};
  slider.mouseDown(widgettest::mouseAt(slider, from, from));
  for (double v : values)
    slider.mouseDrag(widgettest::mouseAt(slider, {slider.getPositionOfValue(v), y}, from));
  slider.mouseUp(widgettest::mouseAt(slider, {slider.getPositionOfValue(values.back()), y}, from));
}

// Types a value into the slider's value box and confirms it.
inline void typeValue(juce::Slider& slider, const juce::String& text) {
  auto* box = childOfType<juce::Label>(slider);
  ASSERT_NE(box, nullptr);
  widgettest::typeInto(*box, text);
}

// Typed (or pasted) text goes through the editor's input filter.
inline void type(juce::TextEditor& editor, const juce::String& text) {
  editor.insertTextAtCaret(text);
  pump();
}

inline void pressReturn(juce::TextEditor& editor) {
  editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
  pump();
}

inline void click(juce::Button& button) {
  button.triggerClick();
  pump();
}

// A combo-box choice as the popup makes it.
inline void choose(juce::ComboBox& box, int id) {
  box.setSelectedId(id, juce::sendNotificationSync);
  pump();
}

inline juce::StringArray itemTexts(const juce::ComboBox& box) {
  juce::StringArray texts;
  for (int i = 0; i < box.getNumItems(); ++i) texts.add(box.getItemText(i));
  return texts;
}

struct Write {
  int group;
  int index;
  std::vector<uint8_t> payload;  // the first bytes of the payload
};

// The writes the box received, with the first `bytes` payload bytes each.
inline std::vector<Write> writes(const sim::Box& box, size_t bytes = 4) {
  std::vector<Write> result;
  for (const auto& w : box.writeLog())
    result.push_back({w.group, w.index, std::vector<uint8_t>(w.payload.begin(), w.payload.begin() + bytes)});
  return result;
}

// "(g,i)" for each write, for comparing sequences.
inline std::vector<std::string> writeAddresses(const sim::Box& box) {
  std::vector<std::string> result;
  for (const auto& w : box.writeLog())
    result.push_back("(" + std::to_string(w.group) + "," + std::to_string(w.index) + ")");
  return result;
}

inline int requestCount(const sim::Box& box) { return static_cast<int>(box.requestLog().size()); }

}  // namespace tabtest
