#pragma once
// Reading popup menus in tests without showing them.

#include <juce_gui_basics/juce_gui_basics.h>

#include <string>
#include <vector>

namespace menutest {

// One entry per item as "id:text" with flags: - disabled, * ticked; a
// section header as "#text", a separator as "---", a submenu as ">text"
// (with - when disabled).
inline std::vector<std::string> entries(const juce::PopupMenu& menu) {
  std::vector<std::string> result;
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    const std::string text = item.text.toStdString();
    if (item.isSeparator)
      result.push_back("---");
    else if (item.isSectionHeader)
      result.push_back("#" + text);
    else if (item.subMenu != nullptr)
      result.push_back(">" + text + (item.isEnabled ? "" : "-"));
    else
      result.push_back(std::to_string(item.itemID) + ":" + text + (item.isEnabled ? "" : "-") +
                       (item.isTicked ? "*" : ""));
  }
  return result;
}

// The submenu under the item with this text, or null.
inline const juce::PopupMenu* subMenu(const juce::PopupMenu& menu, const juce::String& text) {
  for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
    const auto& item = it.getItem();
    if (item.subMenu != nullptr && item.text == text) return item.subMenu.get();
  }
  return nullptr;
}

}  // namespace menutest
