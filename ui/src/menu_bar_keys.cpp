/*
 * Opens the menus of a window's menu bar from the keyboard: F10 the first one, Alt with a letter
 * the one whose name starts with it. Keys arrive through a listener on the window and on each text
 * editor in it that has had the focus, gathered as the focus moves. The destructor takes the
 * listeners off again.
 */
#include "ui/menu_bar_keys.h"

namespace ui {

MenuBarKeys::MenuBarKeys(juce::DocumentWindow& owner) : window(owner) {
  window.addKeyListener(this);
  juce::Desktop::getInstance().addFocusChangeListener(this);
}

MenuBarKeys::~MenuBarKeys() {
  juce::Desktop::getInstance().removeFocusChangeListener(this);
  for (auto& field : fields)
    if (field != nullptr) field->removeKeyListener(this);
  window.removeKeyListener(this);
}

bool MenuBarKeys::keyPressed(const juce::KeyPress& key, juce::Component*) {
  auto* bar = dynamic_cast<juce::MenuBarComponent*>(window.getMenuBarComponent());
  if (bar == nullptr || bar->getModel() == nullptr) return false;
  const int index = menuFor(key, bar->getModel()->getMenuBarNames());
  // Asked last: whether the bar shows asks the X server, and every key
  // typed into a field comes here.
  if (index < 0 || !bar->isShowing()) return false;
  bar->showMenu(index);
  return true;
}

// The index of the menu the key asks for, or -1. With File and Edit, Alt+E matches 'e' at i = 1;
// Ctrl+Alt+E gives -1, since Alt must be the sole modifier.
int MenuBarKeys::menuFor(const juce::KeyPress& key, const juce::StringArray& names) const {
  const auto modifiers = key.getModifiers().withoutMouseButtons();
  if (key.getKeyCode() == juce::KeyPress::F10Key && modifiers == juce::ModifierKeys())
    return names.isEmpty() ? -1 : 0;
  if (modifiers != juce::ModifierKeys(juce::ModifierKeys::altModifier)) return -1;
  const auto letter = juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(key.getKeyCode()));
  for (int i = 0; i < names.size(); ++i)
    if (juce::CharacterFunctions::toLowerCase(names[i][0]) == letter) return i;
  return -1;
}

void MenuBarKeys::globalFocusChanged(juce::Component* focused) {
  auto* field = dynamic_cast<juce::TextEditor*>(focused);
  if (field == nullptr || !window.isParentOf(field)) return;
  fields.removeIf([](const auto& known) { return known == nullptr; });
  for (const auto& known : fields)
    if (known == field) return;
  // An editor's key listeners run before its own key handling, so the menu keys work while the
  // user types.
  field->addKeyListener(this);
  fields.add(field);
}

}  // namespace ui
