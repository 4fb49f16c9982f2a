#pragma once
// Opens a window's menu bar from the keyboard, as desktop programs do: F10
// opens the first menu, Alt and a letter the first menu whose name starts
// with that letter. The arrow keys then move through the items and on to
// the neighbouring menus, Return chooses and Escape closes.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ui {

class MenuBarKeys : public juce::KeyListener, private juce::FocusChangeListener {
 public:
  explicit MenuBarKeys(juce::DocumentWindow& window);
  ~MenuBarKeys() override;

  bool keyPressed(const juce::KeyPress& key, juce::Component* origin) override;

 private:
  // A text field hears its keys before the window does and would take
  // Alt and a letter as that letter, so the fields of the window hear this
  // listener first.
  void globalFocusChanged(juce::Component* focused) override;
  // The index of the menu the key opens, or -1.
  int menuFor(const juce::KeyPress& key, const juce::StringArray& names) const;

  juce::DocumentWindow& window;
  juce::Array<juce::Component::SafePointer<juce::TextEditor>> fields;
};

}  // namespace ui
